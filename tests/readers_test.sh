#!/bin/bash
# Independent PDF readers must accept brindlecast's output as it stands.
# Most readers quietly repair a damaged file and still succeed, so each check
# also fails on any sign of a repair; two damaged fixtures prove that every
# check sees one.
#
# Usage: readers_test.sh DATA_DIR COMMAND...   (the command that runs brindlecast)
set -u

data=$1
shift
line='Mock brindlecast - tolvane fixture'

missing=()
for tool in qpdf pdfinfo pdftotext mutool gs; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
    echo "missing PDF readers: ${missing[*]} (install qpdf poppler-utils mupdf-tools ghostscript)"
    # CI must never pass without these checks; elsewhere ctest reports a skip.
    [[ ${CI:-} == true ]] && exit 1
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints the text lines of its input with blank lines and form feeds dropped
# and surrounding white space trimmed.
text_lines() { tr -d '\f\r' | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' -e '/^$/d'; }

# Each check prints why it rejects the file, and returns non-zero then.
check_qpdf() {
    local out
    out=$(qpdf --check "$1" 2>&1) || { echo "qpdf --check exited $?: $out"; return 1; }
    ! grep -i warning <<<"$out" || return 1
}

check_poppler() {
    local out err
    out=$(pdfinfo "$1" 2>"$work/err") || { echo "pdfinfo failed"; return 1; }
    err=$(<"$work/err")
    [[ -z $err ]] || { echo "pdfinfo: $err"; return 1; }
    grep -qx 'Pages: *1' <<<"$out" || { echo "pdfinfo: not one page"; return 1; }
    grep -q '^Page size: *612 x 792 pts' <<<"$out" || { echo "pdfinfo: not 612 x 792"; return 1; }
    out=$(pdftotext "$1" - 2>"$work/err" | text_lines)
    err=$(<"$work/err")
    [[ -z $err ]] || { echo "pdftotext: $err"; return 1; }
    [[ $out == "$line" ]] || { echo "pdftotext text: $out"; return 1; }
}

check_mupdf() {
    local out err
    out=$(mutool draw -F txt -o - "$1" 2>"$work/err" | text_lines)
    # This build of mupdf always says it lacks colour management; that is no
    # remark on the file.
    err=$(grep -v '^warning: ICC support is not available$' "$work/err")
    [[ -z $err ]] || { echo "mutool: $err"; return 1; }
    [[ $out == "$line" ]] || { echo "mutool text: $out"; return 1; }
}

check_ghostscript() {
    local out
    # Without -q Ghostscript says when it repaired the file.
    out=$(gs -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=- "$1" 2>&1) ||
        { echo "gs failed: $out"; return 1; }
    ! grep -E '\*\*\*\*|rror|repair' <<<"$out" || return 1
    text_lines <<<"$out" | grep -qx "$line" || { echo "gs text missing"; return 1; }
    # The current interpreter tolerates a wrong stream length in silence; the
    # older one still reports it, where this Ghostscript has it.
    out=$(gs -q -dNOPAUSE -dBATCH -dSAFER -dNEWPDF=false -sDEVICE=nullpage "$1" 2>&1)
    ! grep -F '**** Error' <<<"$out" || return 1
}

checks=(check_qpdf check_poppler check_mupdf check_ghostscript)
failed=0
passed=0

"$@" "$data/page-that-does-not-exist.html" "$work/out.pdf" || { echo "brindlecast failed"; exit 1; }
for check in "${checks[@]}"; do
    if "$check" "$work/out.pdf"; then
        passed=$((passed + 1))
    else
        echo "FAIL: $check rejects brindlecast's output"
        failed=$((failed + 1))
    fi
done

for fixture in broken-xref-offset.pdf broken-stream-length.pdf; do
    for check in "${checks[@]}"; do
        if "$check" "$data/$fixture" >/dev/null; then
            echo "FAIL: $check accepts the damaged $fixture"
            failed=$((failed + 1))
        else
            passed=$((passed + 1))
        fi
    done
done

echo "$passed passed, $failed failed"
((failed == 0))
