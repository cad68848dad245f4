#!/bin/bash
# scripts/check-workflows passes the workflows as they stand, and fails on
# a copy of ci.yml with one fault, naming it: each row below is a line of
# ci.yml, the line that replaces it, and a word of the finding.
#
# Usage: tests/check_workflows_test.sh
set -uo pipefail
cd "$(dirname "$0")/.." || exit
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
scripts/check-workflows >"$work/log" 2>&1 || { cat "$work/log"; echo "FAILED: the workflows as they stand"; failures=1; }
# A script that .ci/run does not run, named so that this file, which .ci/run
# runs, does not name it either.
unrun="scripts/""snippet"
checkout='      - uses: actions/checkout@3d3c42e5aac5ba805825da76410c181273ba90b1 # v7.0.1'
while IFS='|' read -r line replacement finding; do
    [[ -n $line ]] || continue
    grep -qxF -- "$line" .github/workflows/ci.yml || { echo "FAILED: ci.yml has no line $line"; failures=1; continue; }
    awk -v line="$line" -v replacement="$replacement" '$0 == line && !done { print replacement; done = 1; next } 1' \
        .github/workflows/ci.yml >"$work/ci.yml"
    if scripts/check-workflows "$work/ci.yml" >"$work/log" 2>&1; then
        echo "FAILED: passed with $replacement"
        failures=1
    elif ! grep -q -- "$finding" "$work/log"; then
        echo "FAILED: with $replacement, no finding says $finding:"
        cat "$work/log"
        failures=1
    else
        echo "fails with $replacement: $(grep -m1 -- "$finding" "$work/log")"
    fi
done <<ROWS
$checkout|      - uses: actions/checkout@v7|not pinned to a full commit SHA
$checkout|      - uses: actions/checkout@3d3c42e5aac5ba805825da76410c181273ba90b1|no comment that gives its version
  contents: read|  contents: write|is not read-only
  pull_request:|  pull_request_target:|pull_request_target
      - run: scripts/dist|      - run: scripts/dist \${{ github.event.head_commit.message }}|pass the value through env
      - run: scripts/dist|      - run: scripts/dist && scripts/dist|more than one call
      - run: scripts/dist|      - run: echo dist|calls no script
      - run: scripts/dist|      - run: $unrun|which .ci/run does not run
            archive: Darwin-arm64.tar.gz|            archive: Darwin-ppc.tar.gz|archive column
          - runner: macos-15|          - runner: macos-16-arm|runner-label
    runs-on: \${{ matrix.runner }}|    runs-on: \${{ matrix.runnr }}|[expression]
ROWS
((failures == 0)) || exit 1
echo "check_workflows_test: the workflows pass, and each fault fails"
