#!/bin/sh
# The manual page must render without a single groff warning.
# Usage: man_test.sh PAGE
if ! command -v groff >/dev/null; then
    echo "groff is missing (install groff-base)"
    [ "${CI:-}" = true ] && exit 1
    exit 77
fi
warnings=$(groff -man -ww -z -rCHECKSTYLE=3 "$1" 2>&1) || exit 1
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
