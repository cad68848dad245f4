#!/bin/sh
# Runs the executable of each named release archive, as a user unpacks it,
# through the calls of tests/archive/cases: its exit status, both output
# streams, the document byte for byte against tests/data/placeholder.pdf and
# every file of its folder. CI's native jobs run it on the systems the
# archives are for, so it keeps to POSIX sh and the tools that macOS and Linux
# both have (test.ps1 does the same on Windows); CI here runs it on Linux.
#
# Usage: tests/archive/test.sh DIST ARCHIVE...
#   DIST     a folder that scripts/dist wrote
#   ARCHIVE  the end of an archive's name, as the platform table's archive
#            column gives it (e.g. Darwin-arm64.tar.gz): the archive is
#            DIST/brindlecast-VERSION-ARCHIVE
# BRINDLECAST_EMULATOR, if set, is the command that runs the executable on a
# machine that cannot start it, such as qemu-aarch64 here.
set -eu
usage() {
    sed -n 's/^# Usage: //p' "$0" >&2
    exit 2
}
[ $# -ge 2 ] || usage
root=$(cd "$(dirname "$0")/../.." && pwd)
dist=$1
shift
document=$root/tests/data/placeholder.pdf
work=$(mktemp -d "${TMPDIR:-/tmp}/brindlecast-archive.XXXXXX")
# The read-only cases leave files that must be made writable to be removed.
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAILED: $name: $*"
    failures=$((failures + 1))
}

# Gives the empty folder $case what the setup field asks for.
set_up() {
    kind=${1%% *}
    file=${1#* }
    case $kind in
    '') return ;;
    folder) mkdir -p "$case/$file" ;;
    file) printf keep >"$case/$file" ;;
    long) awk 'BEGIN { while (n++ < 5000) printf "x" }' >"$case/$file" ;;
    read-only)
        printf keep >"$case/$file"
        chmod a-w "$case/$file"
        # Root may write it all the same, as may a system that ignores the bits.
        if [ -w "$case/$file" ]; then
            echo "skipped: $name: this user may write a file without write permission"
            return 1
        fi
        ;;
    *) echo "test.sh: no setup $kind in $root/tests/archive/cases" >&2 && exit 2 ;;
    esac
    if [ "$kind" != folder ]; then cp "$case/$file" "$work/kept"; fi
}

# Every name under $case, one a line, sorted.
listing() {
    (cd "$case" && find . ! -name . -print | LC_ALL=C sort)
}

# Runs one line of the cases file.
check() {
    name=$1 setup=$2 status=$3 written=$4 expected=$5
    shift 5
    rm -rf "$case" "$work/kept"
    mkdir "$case"
    set_up "$setup" || return 0
    if [ -n "$written" ]; then
        { listing && echo "./$written"; } | LC_ALL=C sort -u >"$work/expected-files"
    else
        listing >"$work/expected-files"
    fi
    if [ -n "$expected" ]; then printf '%s\n' "$expected"; fi >"$work/expected-err"
    ran=0
    # shellcheck disable=SC2086
    (cd "$case" && exec ${BRINDLECAST_EMULATOR:-} "$executable" "$@") </dev/null >"$work/out" 2>"$work/err" || ran=$?
    failed=$failures
    [ "$ran" = "$status" ] || fail "exit status $ran, not $status"
    [ ! -s "$work/out" ] || fail "printed on standard output: $(cat "$work/out")"
    cmp -s "$work/err" "$work/expected-err" || fail "printed on standard error \"$(cat "$work/err")\", not \"$expected\""
    listing >"$work/files"
    cmp -s "$work/files" "$work/expected-files" || fail "the folder holds $(tr '\n' ' ' <"$work/files"), not $(tr '\n' ' ' <"$work/expected-files")"
    if [ -n "$written" ] && [ ! -f "$case/$written" ]; then
        fail "$written was not written"
    elif [ -n "$written" ] && ! cmp -s "$case/$written" "$document"; then
        fail "$written is not tests/data/placeholder.pdf byte for byte"
    fi
    if [ -f "$work/kept" ] && [ "$file" != "$written" ] && ! cmp -s "$case/$file" "$work/kept"; then
        fail "$file was changed"
    fi
    if [ "$failed" = "$failures" ]; then echo "ok: $name"; fi
}

for archive in "$@"; do
    case $archive in
    *.tar.gz) ;;
    *) echo "test.sh: $archive is no .tar.gz: tests/archive/test.ps1 tests the Windows archives" >&2 && exit 2 ;;
    esac
    found=
    for file in "$dist"/brindlecast-*-"$archive"; do
        [ -f "$file" ] || continue
        [ -z "$found" ] || { echo "test.sh: $dist holds more than one brindlecast-*-$archive" >&2 && exit 1; }
        found=$file
    done
    [ -n "$found" ] || { echo "test.sh: $dist holds no brindlecast-*-$archive" >&2 && exit 1; }
    rm -rf "$work/unpacked"
    mkdir "$work/unpacked"
    tar -xzf "$found" -C "$work/unpacked"
    executable=
    for file in "$work"/unpacked/*/bin/brindlecast; do
        [ -f "$file" ] && executable=$file
    done
    [ -n "$executable" ] || { echo "test.sh: $found holds no bin/brindlecast in its folder" >&2 && exit 1; }
    echo "== ${found##*/}, its bin/brindlecast, on $(uname -sm)"
    case=$work/case
    while IFS='|' read -r name setup status written unix _ arguments; do
        case $name in '' | '#'*) continue ;; esac
        # The arguments are split at "|" alone, and never globbed.
        set -f
        old_ifs=$IFS
        IFS='|'
        # shellcheck disable=SC2086
        set -- $arguments
        IFS=$old_ifs
        set +f
        check "$name" "$setup" "$status" "$written" "$unix" "$@"
    done <"$root/tests/archive/cases"
done
if [ "$failures" != 0 ]; then
    echo "test.sh: the executable failed the checks above" >&2
    exit 1
fi
echo "test.sh: each executable passed every case"
