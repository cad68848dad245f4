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
"$@" 2>usage.txt
"$@" missing.html no/such/dir/out.pdf 2>open.txt
"$@" missing.html out/report.pdf 2>>open.txt
lines="usage.txt open.txt"
if [ -w /dev/full ]; then
    "$@" page.html /dev/full 2>write.txt
    lines="$lines write.txt"
fi
status=0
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
