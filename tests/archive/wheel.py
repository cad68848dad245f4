"""The wheel that pip picks for this system from DIST/wheel, installed as a
user installs it, offline into a fresh virtual environment: the command it
puts in the environment and brindlecast.executable() must each be the
native executable, absolute, and write the document and pass a failed
call's line and status 1 through. CI's native jobs run it with each
runner's own Python; CI here runs it on Linux.

Usage: python3 tests/archive/wheel.py DIST
"""

import os
import subprocess
import sys
import tempfile
import venv

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main(dist):
    with open(os.path.join(ROOT, "tests", "data", "placeholder.pdf"), "rb") as f:
        document = f.read()
    failures = []
    with tempfile.TemporaryDirectory() as work:
        env = os.path.join(work, "venv")
        venv.create(env, with_pip=True)
        scripts = os.path.join(env, "Scripts" if os.name == "nt" else "bin")
        python = os.path.join(scripts, "python")
        subprocess.run([python, "-m", "pip", "install", "--quiet", "--no-index", "--find-links",
                        os.path.join(dist, "wheel"), "brindlecast"], check=True)
        subprocess.run([python, "-m", "pip", "list", "--verbose"], check=True)
        path = subprocess.run([python, "-c", "import brindlecast; print(brindlecast.executable())"],
                              check=True, capture_output=True, text=True).stdout.rstrip("\n")
        name = "brindlecast.exe" if os.name == "nt" else "brindlecast"
        print("brindlecast.executable():", path)
        if not os.path.isabs(path) or os.path.basename(path) != name:
            failures.append(f"brindlecast.executable() gives {path}, not an absolute path to {name}")
        command = os.path.join(scripts, name)
        for program in (path, command):
            folder = tempfile.mkdtemp(dir=work)
            done = subprocess.run([program, "page.html", "out.pdf"], cwd=folder, capture_output=True)
            out = os.path.join(folder, "out.pdf")
            written = open(out, "rb").read() if os.path.isfile(out) else b""
            if (done.returncode, done.stdout, done.stderr, written) != (0, b"", b"", document):
                failures.append(f"{program} page.html out.pdf: status {done.returncode}, "
                                f"printed {done.stdout + done.stderr!r}, or did not write the document")
            done = subprocess.run([program, "page.html", "missing/out.pdf"], cwd=folder, capture_output=True)
            expected = b"open missing/out.pdf: no such file or directory\n"
            if (done.returncode, done.stdout, done.stderr) != (1, b"", expected):
                failures.append(f"{program} page.html missing/out.pdf: status {done.returncode}, "
                                f"printed {done.stdout!r} and {done.stderr!r}")
    for failure in failures:
        print("FAILED:", failure)
    if failures:
        sys.exit(1)
    print("wheel.py: the wheel's command and brindlecast.executable() write the document")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.split("Usage: ")[1].strip())
    main(sys.argv[1])
