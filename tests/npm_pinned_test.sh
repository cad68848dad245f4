#!/bin/bash
# scripts/npm-pinned gives every file that it installs one fixed time, not
# the time of the install: when a fresh root has built build/ with the
# pinned zig, the same zig installed on the machine afterwards must not make
# its headers look newer than that build's objects, or the builds are made
# again and scripts/dist refuses them as untested.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/before"
store=$(XDG_CACHE_HOME=$work/cache scripts/npm-pinned cmake/zig)
newer=$(find "$store/node_modules" -newer "$work/before" -print -quit)
[[ -z $newer ]] || { echo "npm_pinned_test: installed files take the time of the install, such as $newer" >&2; exit 1; }
echo "scripts/npm-pinned: all $(find "$store/node_modules" | wc -l) files of the pinned zig are older than its install"
