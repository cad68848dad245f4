# shellcheck shell=bash
# What every packaging/*/check shares, sourced as its first step. A check
# runs from the top of the tree after scripts/check-dist has built dist/ and
# the timer, installs its ecosystem's packages from dist/ as their users do,
# and ends the run with fail at the first fault. It sets:
#
#   root         the top of the tree
#   version      the version of the packages in dist/
#   binary       this machine's executable as the release builds it
#   document     a copy of the document the executable writes, to compare with
#   work         a fresh folder, removed at exit after every server in servers
#                is stopped and every mount point in mounts unmounted
#
# and gives these checks and helpers:
#
#   fail MESSAGE...             ends the check, naming the fault
#   check_executable PATH [EXPECTED]
#                               PATH, as a path API gave it, is absolute and
#                               is the executable EXPECTED (this system's)
#   check_alone PATH            the executable at PATH is alone in its folder
#   check_calls COMMAND...      COMMAND writes the document, and passes a
#                               failed call's line and status 1 through
#   check_under_wine PATH       the Windows executable at PATH writes the
#                               document under wine
#   preset_emulator PRESET      the words of the command that runs PRESET's
#                               executables here, as its tests ran them (its
#                               build's CMAKE_CROSSCOMPILING_EMULATOR), or
#                               nothing where this machine runs them itself
#   programs_started LOG [COMMAND...]
#                               the sorted names of the programs that a call
#                               started, from the strace log LOG, after
#                               running COMMAND under strace when given
#   started_paths LOG           the paths of those programs
#   time_against_bare ROUNDS LABEL COMMAND [ARG...] [-- LABEL COMMAND...]
#                               prints each command's time against the bare
#                               binary's, never gated
#   free_port                   a free loopback port
#   wait_for URL LOG            waits until the server last started answers
#                               at URL, or fails with its LOG
#   stalled_mirror NAME KIND    starts a server on loopback that takes every
#                               connection and then sends nothing (KIND
#                               silent) or an answer's headers and a first
#                               byte, and nothing more (KIND headers), and
#                               sets NAME to its address
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt 2>/dev/null || true)
binary=$root/build/musl/brindlecast
spawn_timer=$root/build/static/bench/spawn_timer
scripts/install-packages curl strace file
if [[ -z $version || ! -x $binary || ! -x $spawn_timer ]]; then
    echo "${0#"$root"/}: run scripts/check-dist, which builds dist/ and the timer first" >&2
    exit 1
fi

work=$(mktemp -d)
servers=()
mounts=()
cleanup() {
    local mount
    ((${#servers[@]})) && kill "${servers[@]}" 2>/dev/null
    for mount in "${mounts[@]}"; do umount "$mount" || umount -l "$mount"; done
    rm -rf "$work"
}
trap cleanup EXIT
# A copy in the check's own folder, which the other users a check runs as
# reach wherever the tree is checked out.
cp "$root/tests/data/placeholder.pdf" "$work/document.pdf"
document=$work/document.pdf

fail() {
    echo "${0#"$root"/}: $*" >&2
    exit 1
}

check_executable() {
    local path=$1 expected=${2:-$binary}
    [[ $path == /* ]] || fail "the path API gave $path, which is not absolute"
    [[ -x $path || $path == *.exe ]] || fail "$path is not executable"
    cmp -s "$path" "$expected" || fail "$path is not the executable: $(file -b "$path")"
    echo "$path: $(file -b "$path" | cut -d, -f1), the executable"
}

# A test can then put the folder first on PATH and find nothing else there.
check_alone() {
    local entries
    entries=$(find "${1%/*}" -mindepth 1 -maxdepth 1 -printf '%f\n')
    [[ $entries == "${1##*/}" ]] || fail "the folder of $1 holds more: $(xargs <<<"$entries")"
    echo "alone in its folder"
}

check_calls() {
    local status=0
    rm -f "$work/out.pdf"
    "$@" page.html "$work/out.pdf" || fail "$* page.html out.pdf: status $?"
    cmp -s "$work/out.pdf" "$document" || fail "$* did not write the document"
    "$@" page.html "$work/nodir/out.pdf" 2>"$work/err" || status=$?
    [[ $status == 1 && $(<"$work/err") == "open $work/nodir/out.pdf: no such file or directory" ]] ||
        fail "a failed call of $* gave status $status and: $(<"$work/err")"
    echo "$*: writes the document, and passes a failed call's line and status 1 through"
}

check_under_wine() {
    mkdir -p "$work/wine"
    rm -f "$work/wine/out.pdf"
    (cd "$work/wine" && "$root/scripts/wine" "$1" page.html out.pdf)
    cmp -s "$work/wine/out.pdf" "$document" || fail "$1 did not write the document under wine"
    echo "$1 writes the document under wine"
}

preset_emulator() {
    sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "$root/build/$1/CMakeCache.txt" | tr ';' ' '
}

started_paths() {
    sed -n 's/^[0-9]* *execve("\([^"]*\)".* = 0$/\1/p' "$1"
}

programs_started() {
    local log=$1
    shift
    (($#)) && { strace -f -qq -e trace=execve -e signal=none -o "$log" "$@" >/dev/null 2>&1 || true; }
    started_paths "$log" | xargs -n1 basename | sort | xargs
}

# 300 rounds where a call costs about what the binary does, fewer where it
# starts an interpreter.
time_against_bare() {
    local rounds=$1
    shift
    "$spawn_timer" "$rounds" "$work" -- bare "$binary" page.html -- "$@"
}

free_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

wait_for() {
    local url=$1 log=$2
    for _ in $(seq 150); do
        curl -fs "$url" >/dev/null && return 0
        kill -0 "${servers[-1]}" 2>/dev/null || break
        sleep 0.2
    done
    cat "$log"
    fail "the server at $url never answered"
}

stalled_mirror() {
    local port
    port=$(free_port)
    /usr/bin/python3 - "$port" "$2" <<'PY' &
import socket, sys
server = socket.create_server(("127.0.0.1", int(sys.argv[1])))
held = []
while True:
    connection = server.accept()[0]
    held.append(connection)
    if sys.argv[2] == "headers":
        try:
            if connection.recv(65536):
                connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                   b"Content-Length: 1000000\r\n\r\n\x1f")
        except OSError:
            pass
PY
    servers+=($!)
    for _ in $(seq 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
        sleep 0.1
    done
    printf -v "$1" 'http://127.0.0.1:%s' "$port"
}
