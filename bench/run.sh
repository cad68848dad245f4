#!/bin/bash
# Measures what one run of brindlecast costs its caller, against the floor:
# bench/floor.c, which writes the same file with raw system calls and no C
# library at all. Beside the static musl build that the packages ship are the
# .deb's dynamically linked glibc build from the release preset, the same
# sources linked statically against glibc (the static preset), a static glibc
# C program that only writes the document (bench/limit.c), the stand-ins
# people write by hand, and /bin/true. Prints a Markdown table.
#
# Usage: bench/run.sh [ROUNDS]   (300 interleaved rounds by default)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-300}

for tool in valgrind strace /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "bench/run.sh: $tool is needed" >&2; exit 1; }
done

scripts/install-zig >/dev/null
export PATH="$HOME/.local/bin:$PATH"
cmake --preset musl >/dev/null
cmake --build --preset musl --target brindlecast >/dev/null
cmake --preset static >/dev/null
cmake --build --preset static --target brindlecast bench_floor bench_limit spawn_timer >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release --target brindlecast >/dev/null
# valgrind cannot see the allocations inside a static executable, so the heap
# is counted on a dynamically linked build of the same sources where there is
# one; the floor and the musl build show none.
cmake -S . -B build/bench-dynamic -DCMAKE_BUILD_TYPE=Release -DBRINDLECAST_STATIC=OFF >/dev/null
cmake --build build/bench-dynamic --target bench_limit >/dev/null

static=build/static
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The first is the floor that every ratio is taken to.
labels=(floor brindlecast brindlecast-glibc-dynamic brindlecast-glibc-static limit-glibc sh-standin python-standin true)
declare -A run=(
    [floor]="$static/bench/bench_floor"
    [brindlecast]="build/musl/brindlecast"
    [brindlecast-glibc-dynamic]="build/release/brindlecast"
    [brindlecast-glibc-static]="$static/brindlecast"
    [limit-glibc]="$static/bench/bench_limit"
    [sh-standin]="bench/standin.sh"
    [python-standin]="bench/standin.py"
    [true]="/bin/true"
)
declare -A heap_run=(
    [brindlecast-glibc-dynamic]="build/release/brindlecast"
    [brindlecast-glibc-static]="build/release/brindlecast"
    [limit-glibc]="build/bench-dynamic/bench/bench_limit"
    [sh-standin]="bench/standin.sh"
    [python-standin]="bench/standin.py"
    [true]="/bin/true"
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

# Page faults are perf's software counter, which counts where the processor's
# counters are out of reach, as in most virtual machines; the mean of a few
# runs, as one run's count moves by a few. Without a perf that works, "—".
perf_works=
perf stat -e page-faults -o /dev/null -- /bin/true 2>/dev/null && perf_works=yes

declare -A instructions heap syscalls faults
for label in "${labels[@]}"; do
    instructions[$label]=$(valgrind --tool=callgrind --trace-children=yes \
        --callgrind-out-file=/dev/null "${run[$label]}" page.html "$work/v.pdf" 2>&1 |
        awk '/Collected :/ { sum += $NF } END { print sum }')
    heap[$label]=—
    [[ ${heap_run[$label]:-} ]] &&
        heap[$label]=$(valgrind --trace-children=yes "${heap_run[$label]}" page.html "$work/v.pdf" 2>&1 |
            awk '/total heap usage:/ { gsub(",", "", $5); sum += $5 } END { print sum }')
    strace -f -c -o "$work/strace" "${run[$label]}" page.html "$work/v.pdf"
    syscalls[$label]=$(awk '$NF == "total" { print $4 }' "$work/strace")
    faults[$label]=—
    if [[ $perf_works ]]; then
        perf stat -r 10 -x, -e page-faults -o "$work/perf" -- "${run[$label]}" page.html "$work/v.pdf"
        faults[$label]=$(awk -F, '$3 == "page-faults" { printf "%.0f", $1 }' "$work/perf")
    fi
done

echo "| command | median wall time | vs floor | user instructions | heap allocations | peak RSS | system calls | page faults |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
for label in "${labels[@]}"; do
    read -r _ micros ratio rss < <(grep "^$label	" "$work/times")
    printf '| %s | %s µs | %s | %s | %s | %s KiB | %s | %s |\n' "$label" "$micros" "$ratio" \
        "${instructions[$label]}" "${heap[$label]}" "$rss" "${syscalls[$label]}" "${faults[$label]}"
done
echo
echo "$rounds interleaved rounds on $(nproc) cores, $(uname -sr)."
read -r _ _ ratio _ < <(grep "^brindlecast	" "$work/times")
awk -v r="$ratio" -v i="${instructions[brindlecast]}" 'BEGIN {
    printf "The shipped brindlecast: %.3fx the floor in wall time (goal: within 1.10x), ", r
    printf "%d user instructions (goal: under 1,500).\n", i }'
# What linking glibc dynamically, as the .deb's build does, costs each call
# against the same sources linked statically.
read -r _ _ dynamic_ratio _ < <(grep "^brindlecast-glibc-dynamic	" "$work/times")
read -r _ _ static_ratio _ < <(grep "^brindlecast-glibc-static	" "$work/times")
awk -v dr="$dynamic_ratio" -v sr="$static_ratio" -v df="${faults[brindlecast-glibc-dynamic]}" \
    -v di="${instructions[brindlecast-glibc-dynamic]}" -v si="${instructions[brindlecast-glibc-static]}" \
    -v sf="${faults[brindlecast-glibc-static]}" 'BEGIN {
    printf "glibc linked dynamically (the .deb): %.3fx the floor, static glibc %.3fx; the dynamic build takes ", dr, sr
    printf "%.2f times the wall time of the static one, %.1f times its user instructions", dr / sr, di / si
    if (df != "—") printf " and %.1f times its page faults", df / sf
    print "." }'
