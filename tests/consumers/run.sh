#!/bin/sh
# Builds two small CMake projects that take brindlecast in as their test
# fixture, one with FetchContent, by the lines that docs/cmake.md gives, and
# one with find_package after an install, where GoogleTest cannot be found,
# and runs their own tests.
#
# Usage: run.sh CMAKE CTEST SOURCE_DIR CXX WORK_DIR
set -eu
cmake=$1 ctest=$2 source=$3 cxx=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
no_gtest=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON

"$cmake" -S "$source" -B "$work/brindlecast" --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER="$cxx" "$no_gtest" >/dev/null
"$cmake" --build "$work/brindlecast" >/dev/null
"$cmake" --install "$work/brindlecast" --prefix "$work/prefix" >/dev/null

# docs/cmake.md's lines, with what they ask to fill in filled: the repository
# and a release's tag, which FETCHCONTENT_SOURCE_DIR_BRINDLECAST replaces
# with this tree, and the project's own test of the converter, which here
# checks the document it writes.
version=$(sed -n '/^project(brindlecast/,/)/s/^ *VERSION \([0-9.]*\)$/\1/p' "$source/CMakeLists.txt")
awk '/^```cmake$/ { block = 1; next } block && /^```$/ { exit } block' "$source/docs/cmake.md" |
    sed -e 's|<this repository>|https://github.com/brindlecast/brindlecast.git|' -e "s|<a release>|v$version|" \
        -e "s|COMMAND report_test |COMMAND \${CMAKE_COMMAND} -DEXPECTED=\${EXPECTED_PDF} -DOUTPUT=\${CMAKE_CURRENT_BINARY_DIR}/report.pdf -P $here/check_document.cmake |" \
        >"$work/snippet.cmake"
grep -q '^FetchContent_Declare(brindlecast GIT_REPOSITORY https://' "$work/snippet.cmake" ||
    { echo "docs/cmake.md gives no FetchContent_Declare line to fill in"; exit 1; }

for consumer in fetchcontent find_package; do
    echo "== $consumer"
    "$cmake" -S "$here/$consumer" -B "$work/$consumer" --no-warn-unused-cli -DCMAKE_CXX_COMPILER="$cxx" "$no_gtest" \
        -DCMAKE_BUILD_TYPE=Release -DSNIPPET="$work/snippet.cmake" -DFETCHCONTENT_SOURCE_DIR_BRINDLECAST="$source" \
        -DCMAKE_PREFIX_PATH="$work/prefix" -DEXPECTED_PDF="$source/tests/data/placeholder.pdf" >/dev/null
    "$cmake" --build "$work/$consumer" >/dev/null
    (cd "$work/$consumer" && "$ctest" -V --no-tests=error >"$work/$consumer.log") ||
        { cat "$work/$consumer.log"; exit 1; }
    grep -E 'brindlecast wrote|tests passed' "$work/$consumer.log"
done
