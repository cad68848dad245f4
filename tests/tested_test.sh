#!/bin/bash
# scripts/tested, which lets scripts/dist package a build, must pass a build
# only after a test run of its whole suite in which nothing failed: not after
# a run of part of it (ctest -R, ctest -N), nor after a run in which tests
# failed and a later part passed, nor once the executable is newer than the
# run. It reads the log that CTest writes of any suite, so a small suite of
# its own, in build/tested_test, stands for a preset's: one test that
# passes, one that passes by its output and one that is skipped.
#
# Usage: tests/tested_test.sh
set -uo pipefail
cd "$(dirname "$0")/.." || exit
build=build/tested_test
trap 'rm -rf "$build"' EXIT
rm -rf "$build" && mkdir -p "$build/source"
cat >"$build/source/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.18)
project(tested_test NONE)
enable_testing()
add_test(NAME Document.Written COMMAND sh -c "exit 0")
add_test(NAME Document.Named COMMAND sh -c "echo named")
set_tests_properties(Document.Named PROPERTIES PASS_REGULAR_EXPRESSION named)
add_test(NAME Cli.Skipped COMMAND sh -c "exit 77")
set_tests_properties(Cli.Skipped PROPERTIES SKIP_RETURN_CODE 77)
CMAKE
cmake -S "$build/source" -B "$build" >/dev/null || exit
# The executable that the suite tested, built before the run.
touch "$build/brindlecast"
failures=0

# Wants scripts/tested to say, WHEN, what the pattern EXPECTED matches (ok,
# or its line).
says() {
    local when=$1 expected=$2 said
    said=$(scripts/tested tested_test 2>&1) && said=ok
    # shellcheck disable=SC2053 # EXPECTED is a pattern.
    if [[ $said == $expected ]]; then
        echo "ok: $when: $said"
    else
        echo "FAIL: $when: [$said], not [$expected]"
        failures=$((failures + 1))
    fi
}

# Runs CTEST-ARGS in the suite, then wants scripts/tested to say EXPECTED.
after() {
    local expected=$1
    shift
    ctest --test-dir "$build" "$@" >/dev/null 2>&1
    says "after ctest $*" "$expected"
}

run="run scripts/test tested_test"
says "before any run" "tested: the tested_test build has never been tested: $run"
after ok
after "tested: the last test run in build/tested_test ran 2 of its 3 tests: $run" -R '^Document\.'
after "tested: the last test run in build/tested_test ran no test: $run" -R 'no test has this name'
after "tested: the last test run in build/tested_test ran no test: $run" -N
# A whole run in which tests fail: none can start and finish in a
# microsecond.
after "tested: in the last test run in build/tested_test, 3 of 3 tests failed: $run" --timeout 0.000001
after "tested: the last test run in build/tested_test ran 2 of its 3 tests: $run" -R '^Document\.'
after ok
# The log is dated when the run ends; an executable built later is newer.
touch "$build/brindlecast"
says "a binary built after the run" "tested: $build/brindlecast is newer than its last test run: $run"
after ok
((failures == 0))
