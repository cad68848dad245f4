#!/bin/bash
# Measures what one run of brindlecast costs its caller, beside the least a
# process can do to write the same file (bench/limit.c), the stand-ins people
# write by hand, and /bin/true. Prints a Markdown table.
#
# Usage: bench/run.sh [ROUNDS]   (300 interleaved rounds by default)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-300}

for tool in valgrind strace /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "bench/run.sh: $tool is needed" >&2; exit 1; }
done

cmake --preset static >/dev/null
cmake --build --preset static --target brindlecast bench_limit spawn_timer >/dev/null
# valgrind cannot see the allocations inside a static executable, so the heap
# is counted on a dynamically linked build of the same sources.
cmake -S . -B build/bench-dynamic -DCMAKE_BUILD_TYPE=Release -DBRINDLECAST_STATIC=OFF \
    >/dev/null
cmake --build build/bench-dynamic --target brindlecast bench_limit >/dev/null

static=build/static
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

labels=(limit brindlecast sh-standin python-standin true)
declare -A run=(
    [limit]="$static/bench/bench_limit"
    [brindlecast]="$static/brindlecast"
    [sh-standin]="bench/standin.sh"
    [python-standin]="bench/standin.py"
    [true]="/bin/true"
)
declare -A heap_run=(
    [limit]="build/bench-dynamic/bench/bench_limit"
    [brindlecast]="build/bench-dynamic/brindlecast"
)

# Every command but true must write the very same document.
for label in "${labels[@]}"; do
    [[ $label == true ]] && continue
    for binary in "${run[$label]}" ${heap_run[$label]:-}; do
        rm -f "$work/check.pdf"
        "$binary" page.html "$work/check.pdf"
        cmp -s "$work/check.pdf" tests/data/placeholder.pdf ||
            { echo "bench/run.sh: $binary does not write the document" >&2; exit 1; }
    done
done

timer_args=()
for label in "${labels[@]}"; do
    timer_args+=(-- "$label" "${run[$label]}" page.html)
done
"$static/bench/spawn_timer" "$rounds" "$work" "${timer_args[@]}" >"$work/times"

declare -A instructions heap syscalls
for label in "${labels[@]}"; do
    instructions[$label]=$(valgrind --tool=callgrind --trace-children=yes \
        --callgrind-out-file=/dev/null "${run[$label]}" page.html "$work/v.pdf" 2>&1 |
        awk '/Collected :/ { sum += $NF } END { print sum }')
    heap[$label]=$(valgrind --trace-children=yes "${heap_run[$label]:-${run[$label]}}" \
        page.html "$work/v.pdf" 2>&1 |
        awk '/total heap usage:/ { gsub(",", "", $5); sum += $5 } END { print sum }')
    strace -f -c -o "$work/strace" "${run[$label]}" page.html "$work/v.pdf"
    syscalls[$label]=$(awk '$NF == "total" { print $4 }' "$work/strace")
done

echo "| command | median wall time | vs limit | instructions | heap allocations | peak RSS | system calls |"
echo "|---|---:|---:|---:|---:|---:|---:|"
for label in brindlecast limit sh-standin python-standin true; do
    read -r _ micros ratio rss < <(grep "^$label	" "$work/times")
    printf '| %s | %s µs | %s | %s | %s | %s KiB | %s |\n' "$label" "$micros" "$ratio" \
        "${instructions[$label]}" "${heap[$label]}" "$rss" "${syscalls[$label]}"
done
echo
echo "$rounds interleaved rounds on $(nproc) cores, $(uname -sr)."
awk -v b="${instructions[brindlecast]}" -v l="${instructions[limit]}" \
    'BEGIN { printf "brindlecast runs %.3f times the limit'"'"'s user-space instructions.\n", b / l }'
