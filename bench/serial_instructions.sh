#!/usr/bin/env bash
# Instructions each writer of the serial benchmark executes for 1 MiB
# (callgrind; the steady figure on a loaded machine): the FOSSIL way and the
# UART way, each in its own forked process. cat runs unmeasured (exec).
# Usage: bench/serial_instructions.sh [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=$(cd "${1:-$here/../build}" && pwd)/bench/serial_pty_bench
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$out" && valgrind --tool=callgrind --callgrind-out-file="$out/cg.%p" "$bench" 1 throughput >/dev/null 2>&1)
for f in "$out"/cg.*; do
    total=$(sed -n 's/^totals: //p' "$f")
    if grep -q 'serial_interrupt' "$f"; then
        echo "UART way:   $total instructions"
    elif grep -q 'fossil_way_' "$f"; then
        echo "FOSSIL way: $total instructions"
    fi
done | sort
