//! Prints the path that brindlecast::executable() gives, or the kind and
//! message of its error, for packaging/cargo/check to run where the test
//! cannot: on another machine under qemu-user, which runs the program but
//! not the executables it starts.

use std::process;

fn main() {
    match brindlecast::executable() {
        Ok(path) => println!("{}", path.display()),
        Err(error) => {
            eprintln!("{:?}: {}", error.kind(), error);
            process::exit(1);
        }
    }
}
