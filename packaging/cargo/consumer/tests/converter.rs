//! Runs the executable by its path and by its name, as a test of code that
//! converts HTML to PDF would, and leaves what it saw in the folder that
//! RESULTS names for packaging/cargo/check to compare.

use std::env;
use std::fs;
use std::path::PathBuf;
use std::process::Command;

#[test]
fn converter() {
    let results = PathBuf::from(env::var_os("RESULTS").expect("RESULTS names a folder"));
    let converter = match brindlecast::executable() {
        Ok(path) => path,
        Err(error) => {
            fs::write(results.join("error"), error.to_string()).unwrap();
            panic!("{}", error);
        }
    };
    fs::write(results.join("path"), converter.to_str().unwrap()).unwrap();

    let status = Command::new(&converter)
        .arg("page.html")
        .arg(results.join("out.pdf"))
        .status()
        .unwrap();
    assert!(status.success());
    let failed = Command::new(&converter)
        .arg("page.html")
        .arg(results.join("nodir").join("out.pdf"))
        .output()
        .unwrap();
    fs::write(
        results.join("fail.status"),
        failed.status.code().unwrap().to_string(),
    )
    .unwrap();
    fs::write(results.join("fail.err"), &failed.stderr).unwrap();

    // By name, with the executable's folder first on the child's PATH.
    let mut paths = vec![converter.parent().unwrap().to_path_buf()];
    paths.extend(env::split_paths(&env::var_os("PATH").unwrap_or_default()));
    let status = Command::new("brindlecast")
        .arg("page.html")
        .arg(results.join("byname.pdf"))
        .env("PATH", env::join_paths(paths).unwrap())
        .status()
        .unwrap();
    assert!(status.success());
}
