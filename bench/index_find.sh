#!/bin/sh
# Index find benchmark: slot reads per second and system calls per slot read,
# for one process and for 8 processes at once on one shared index.
# Usage: bench/index_find.sh [BUILD_DIR]   (default build; a Release build
# gives the figures worth recording)
set -eu
build=${1:-build}
bench="$build/bench/index_find_bench"
[ -x "$bench" ] || { echo "build $bench first" >&2; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export INDEX_BENCH_DIR="$dir/main"

# Build the shared index once, outside the measurements.
"$bench" --benchmark_filter=BM_FindAbsent --benchmark_min_time=0.01 >/dev/null

echo "== one process"
"$bench" --benchmark_min_time=1 2>/dev/null

echo "== 8 processes at once (each line is one process)"
for i in 1 2 3 4 5 6 7 8; do
    "$bench" --benchmark_min_time=2 --benchmark_filter=BM_FindAbsent >"$dir/out.$i" 2>/dev/null &
done
wait
grep -h BM_FindAbsent "$dir"/out.*

# System calls: each slot read is one pread64; the rest are its lock and
# unlock (fcntl) and the per-find guard (open, locks, close).
count_calls() {
    awk '$NF ~ /^[a-z_0-9]+$/ && $NF != "total" && $4 ~ /^[0-9]+$/ { calls += $4; if ($NF == "pread64") reads = $4 }
         END { printf "system calls %d, slot reads %d, calls per slot read %.3f\n", calls, reads, calls / reads }' "$1"
}
echo "== system calls, one process (strace -c -f)"
strace -c -f -o "$dir/strace.1" "$bench" --benchmark_min_time=0.2 --benchmark_filter=BM_FindAbsent >/dev/null
count_calls "$dir/strace.1"
grep -E 'fcntl|pread64|openat|close|fstat|lseek|newfstatat' "$dir/strace.1" || true

echo "== system calls, 8 processes at once (strace -c -f)"
strace -c -f -o "$dir/strace.8" sh -c '
    for i in 1 2 3 4 5 6 7 8; do "$0" --benchmark_min_time=0.2 --benchmark_filter=BM_FindAbsent >/dev/null 2>&1 & done; wait' "$bench"
count_calls "$dir/strace.8"
