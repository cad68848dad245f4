#!/bin/sh
# The terminal sessions that a document shows, its console blocks, must be
# what a reader gets: each "$ " line runs in sh, in an empty folder, with
# brindlecast first on PATH, and must print exactly the lines below it,
# standard error and output as a terminal interleaves them.
# Usage: readme_test.sh DOCUMENT COMMAND...   (the command that runs brindlecast)
document=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/run"
# The command that runs brindlecast, under its emulator for a cross build,
# under the name the sessions use.
{
    echo '#!/bin/sh'
    printf 'exec'
    for word in "$@"; do
        printf " '%s'" "$(printf '%s' "$word" | sed "s/'/'\\\\''/g")"
    done
    echo ' "$@"'
} >"$work/bin/brindlecast"
chmod +x "$work/bin/brindlecast"

# Each session's commands, one a file, and the lines each must print.
awk -v out="$work" '
    /^```console$/ { block = 1; next }
    block && /^```$/ { block = 0; next }
    !block { next }
    /^\$ / { n++; printf "%s\n", substr($0, 3) >(out "/" n ".command"); printf "" >(out "/" n ".expected"); next }
    { print >>(out "/" n ".expected") }
' "$document"
[ -f "$work/1.command" ] || { echo "$document shows no console session"; exit 1; }

status=0
n=1
cd "$work/run" || exit 1
while [ -f "$work/$n.command" ]; do
    command=$(cat "$work/$n.command")
    PATH="$work/bin:$PATH" sh -c "$command" >"$work/$n.got" 2>&1
    if cmp -s "$work/$n.expected" "$work/$n.got"; then
        echo "as shown: \$ $command"
    else
        echo "\$ $command printed what the document does not show:"
        diff "$work/$n.expected" "$work/$n.got"
        status=1
    fi
    n=$((n + 1))
done
exit $status
