#!/bin/bash
# scripts/tested, which lets scripts/dist package a build, must pass a build
# only after a test run of its whole suite in which nothing failed: not after
# a run of part of it (ctest -R, ctest -N), nor after a run in which tests
# failed and a later part passed. It runs the dev build's suite, which
# scripts/test has just run in full, and leaves it as it found it.
#
# Usage: tests/tested_test.sh
set -uo pipefail
cd "$(dirname "$0")/.." || exit
failures=0

# Runs CTEST-ARGS in the dev build, then wants scripts/tested to say what
# the pattern EXPECTED matches (ok, or its line).
after() {
    local expected=$1 said
    shift
    ctest --test-dir build/dev "$@" >/dev/null 2>&1
    said=$(scripts/tested dev 2>&1) && said=ok
    # shellcheck disable=SC2053 # EXPECTED is a pattern.
    if [[ $said == $expected ]]; then
        echo "ok: after ctest $*: $said"
    else
        echo "FAIL: after ctest $*: [$said], not [$expected]"
        failures=$((failures + 1))
    fi
}

total=$(ctest --test-dir build/dev -N | sed -n 's/^Total Tests: //p')
run="run scripts/test dev"
after ok
after "tested: the last test run in build/dev ran 4 of its $total tests: $run" -R '^PlaceholderPdf\.'
after "tested: the last test run in build/dev ran no test: $run" -R 'no test has this name'
after "tested: the last test run in build/dev ran no test: $run" -N
# A whole run in which tests fail: few can start and finish in a
# microsecond.
after "tested: in the last test run in build/dev, * of $total tests failed: $run" --timeout 0.000001
after "tested: the last test run in build/dev ran 4 of its $total tests: $run" -R '^PlaceholderPdf\.'
after ok
touch build/dev/brindlecast
said=$(scripts/tested dev 2>&1)
if [[ $said == "tested: build/dev/brindlecast is newer than its last test run: $run" ]]; then
    echo "ok: a binary built after the run: $said"
else
    echo "FAIL: a binary built after the run: [$said]"
    failures=$((failures + 1))
fi
after ok
((failures == 0))
