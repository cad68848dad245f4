#!/bin/bash
# The test that CI's native jobs run on each hosted runner, tests/archive/,
# run here as they run it: from a clean clone of HEAD, against this
# machine's archive in dist/. test.sh runs under dash with this system's
# tools as root, and under busybox sh with busybox's tools alone as an
# unprivileged user, for whom a read-only file binds; test.ps1 under the
# pinned PowerShell 7 (scripts/pwsh) as that user, and against the Windows
# x86-64 archive under wine when dist/ has one; wheel.py with Debian's
# Python against dist/wheel. Each must then fail on a copy of the archive
# (and of the wheels) whose executable writes one byte of the document
# wrong, and on one whose executable is a script that exits 0.
#
# Usage: tests/archive_test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages busybox dash util-linux python3-venv >/dev/null
archive=$(scripts/platforms fields npm archive | awk -F'|' -v npm="$(scripts/platforms npm-name-for "$(uname -sm)")" '$1 == npm { print $2 }')
windows=$(scripts/platforms fields nuget archive | awk -F'|' '$1 == "win-x64" { print $2 }')
[[ -n $archive ]] || { echo "archive_test: the platform table has no archive for $(uname -sm)" >&2 && exit 1; }
[[ -f $(echo dist/brindlecast-*-"$archive") ]] || { echo "archive_test: dist/ has no $archive: run scripts/dist" >&2 && exit 1; }
pwsh_tool=$(scripts/pwsh --folder)

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 0755 "$work"
git clone --quiet --no-local . "$work/clone"
mkdir -m 0755 "$work/dist" "$work/busybox" "$work/home"
cp dist/brindlecast-*-"$archive" "$work/dist/"
cp -R dist/wheel "$work/dist/"
for tool in $(busybox --list); do ln -s "$(command -v busybox)" "$work/busybox/$tool"; done
# The pinned PowerShell, where the unprivileged user reaches it.
cp -R "$pwsh_tool" "$work/pwsh"
chmod -R a+rX "$work"
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups env -i HOME="$work/home" TMPDIR=/tmp)
pwsh=("$work/pwsh/pwsh" -NoProfile -NonInteractive -File "$work/clone/tests/archive/test.ps1")
export POWERSHELL_TELEMETRY_OPTOUT=1 POWERSHELL_UPDATECHECK=Off DOTNET_CLI_TELEMETRY_OPTOUT=1

# Runs COMMAND, one of the tests, which must pass, or fail with a line for
# the case that failed when the executable is broken, as WHAT says.
run() {   # WHAT COMMAND...
    local what=$1 status=0
    shift
    echo "-- $what: $*"
    "$@" >"$work/log" 2>&1 || status=$?
    cat "$work/log"
    case $what in
    pass) ((status == 0)) || { echo "archive_test: it failed with status $status" >&2 && exit 1; } ;;
    fail)
        if ((status == 0)) || ! grep -q '^FAILED: ' "$work/log"; then
            echo "archive_test: it passed a broken executable (status $status)" >&2
            exit 1
        fi
        ;;
    esac
}
# Each test, against the archive in DIST, expected to WHAT.
each_test() {
    local what=$1 dist=$2
    run "$what" dash "$work/clone/tests/archive/test.sh" "$dist" "$archive"
    run "$what" "${as_nobody[@]}" PATH="$work/busybox" "$work/busybox/sh" "$work/clone/tests/archive/test.sh" "$dist" "$archive"
    run "$what" "${as_nobody[@]}" PATH=/usr/bin:/bin POWERSHELL_TELEMETRY_OPTOUT=1 POWERSHELL_UPDATECHECK=Off \
        DOTNET_CLI_TELEMETRY_OPTOUT=1 "${pwsh[@]}" "$dist" "$archive"
    run "$what" "${as_nobody[@]}" PATH=/usr/bin:/bin /usr/bin/python3 "$work/clone/tests/archive/wheel.py" "$dist"
}
each_test pass "$work/dist"
if [[ -n $windows && -f $(echo dist/brindlecast-*-"$windows") ]]; then
    cp dist/brindlecast-*-"$windows" "$work/dist/"
    run pass env BRINDLECAST_EMULATOR="$PWD/scripts/wine" "${pwsh[@]}" "$work/dist" "$windows"
else
    echo "-- dist/ has no $windows: test.ps1 not run under wine"
fi

# The broken copies: the archive again, with its executable changed.
break_archive() {
    local name=$1 dist=$work/$1
    mkdir -m 0755 "$dist" "$work/unpacked"
    tar -xzf "$work"/dist/brindlecast-*-"$archive" -C "$work/unpacked"
    local executable
    executable=$(echo "$work"/unpacked/*/bin/brindlecast)
    case $name in
    wrong-byte)
        # The document's page reads "Mock brindlecast": one letter of it.
        /usr/bin/python3 - "$executable" <<'PY'
import sys
path = sys.argv[1]
data = open(path, "rb").read()
assert data.count(b"Mock brindlecast") == 1, "the document is not in the executable once"
open(path, "wb").write(data.replace(b"Mock brindlecast", b"Mock brindlecasT"))
PY
        ;;
    exits-0) printf '#!/bin/sh\nexit 0\n' >"$executable" ;;
    esac
    (cd "$work/unpacked" && tar -czf "$dist/$(basename "$work"/dist/brindlecast-*-"$archive")" -- *)
    # Each wheel with that executable in place of its own, and its RECORD
    # giving that executable's hash and size, as a wheel packed from a
    # broken build would.
    mkdir "$dist/wheel"
    /usr/bin/python3 - "$work/dist/wheel" "$dist/wheel" "$executable" <<'PY'
import base64, hashlib, os, sys, zipfile
source, target, executable = sys.argv[1:]
replacement = open(executable, "rb").read()
digest = base64.urlsafe_b64encode(hashlib.sha256(replacement).digest()).rstrip(b"=").decode()
for name in os.listdir(source):
    with zipfile.ZipFile(os.path.join(source, name)) as wheel, \
            zipfile.ZipFile(os.path.join(target, name), "w", zipfile.ZIP_DEFLATED) as broken:
        replaced = {entry.filename for entry in wheel.infolist()
                    if entry.filename.endswith("/brindlecast") and "/scripts/" in entry.filename}
        for entry in wheel.infolist():
            data = wheel.read(entry)
            if entry.filename in replaced:
                data = replacement
            elif entry.filename.endswith(".dist-info/RECORD"):
                lines = [f"{line.split(',')[0]},sha256={digest},{len(replacement)}"
                         if line.split(",")[0] in replaced else line for line in data.decode().splitlines()]
                data = ("\n".join(lines) + "\n").encode()
            broken.writestr(entry, data)
PY
    chmod -R a+rX "$dist"
    rm -rf "$work/unpacked"
}
for broken in wrong-byte exits-0; do
    break_archive "$broken"
    each_test fail "$work/$broken"
done
echo "archive_test: tests/archive/ passes the archive and fails each broken copy"
