#!/bin/sh
# The manual page must pass mandoc's lint and render without a single groff
# warning, and the usage and error lines it shows must be the very lines the
# program prints.
# Usage: man_test.sh PAGE COMMAND...   (the command that runs brindlecast)
page=$1
shift
if ! command -v groff >/dev/null || ! command -v mandoc >/dev/null; then
    echo "groff or mandoc is missing (install groff-base mandoc)"
    [ "${CI:-}" = true ] && exit 1
    exit 77
fi
mandoc -T lint -W style "$page" || exit 1
warnings=$(groff -man -ww -z "$page" 2>&1) || exit 1
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
groff -man -Tascii -P-cbou "$page" 2>/dev/null | sed 's/^ *//' >"$work/page.txt"
cd "$work" || exit 1
status=0
# Runs the program with ARGS; it must fail with status 1 and print exactly one
# line, which goes into the file NAME.txt.
failing() {
    name=$1
    shift
    "$@" 2>"$name.txt"
    code=$?
    count=$(wc -l <"$name.txt")
    if [ "$code" != 1 ] || [ "$count" != 1 ]; then
        echo "$name: status $code and $count lines, not status 1 and one line"
        status=1
    fi
}
failing usage "$@"
failing open "$@" missing.html no/such/dir/out.pdf
failing open-dir "$@" missing.html out/report.pdf
lines="usage.txt open.txt open-dir.txt"
if [ -w /dev/full ]; then
    failing write "$@" page.html /dev/full
    lines="$lines write.txt"
fi
for file in $lines; do
    while IFS= read -r line; do
        if grep -qxF -- "$line" page.txt; then
            echo "in the manual: $line"
        else
            echo "the manual lacks the program's line: $line"
            status=1
        fi
    done <"$file"
done
exit $status
