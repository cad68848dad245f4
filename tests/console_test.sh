#!/bin/sh
# A failure line on a Windows console must read as the name was given. A
# console shows bytes in its own code page, so UTF-8 bytes written to it come
# out garbled; the line must reach it as UTF-16. wine gives a program a
# console when it starts on a terminal, and shows that console's text on the
# terminal in UTF-8, so script(1) with a pseudo-terminal shows what a console
# user would read. (A line to a file or pipe, UTF-8 with LF, is cli_test's.)
# Usage: console_test.sh COMMAND...   (the command that runs brindlecast.exe)
if ! command -v script >/dev/null; then
    echo "script (util-linux) is missing"
    [ "${CI:-}" = true ] && exit 1
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# The words, each quoted for the shell that script starts.
quote() {
    for word in "$@"; do
        printf " '%s'" "$(printf '%s' "$word" | sed "s/'/'\\\\''/g")"
    done
}
program=$(quote "$@")

status=0
# Runs the program on a terminal with ARGS; the terminal must then show
# exactly the line EXPECTED, and the program's status must be 1.
on_console() {
    expected=$1
    shift
    LC_ALL=C.UTF-8 script -qec "$program$(quote "$@")" /dev/null </dev/null >screen.raw
    code=$?
    # The console's cursor and colour sequences and its CRs are not the line.
    shown=$(sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' screen.raw | tr -d '\r')
    if [ "$code" != 1 ] || [ "$shown" != "$expected" ]; then
        echo "FAIL: with $* the console showed (status $code):"
        printf '%s\n' "$shown"
        echo "expected (status 1):"
        printf '%s\n' "$expected"
        status=1
    else
        echo "ok: $expected"
    fi
}
# wine's console shows each half of a surrogate pair as U+FFFD, so the names
# stay within the Basic Multilingual Plane here.
on_console "open nö/日本.pdf: no such file or directory" page.html "nö/日本.pdf"
on_console "open ÿ\\x.pdf: no such file or directory" page.html "ÿ\\x.pdf"
on_console "Usage: brindlecast <input.html> <output.pdf>" page.html
exit $status
