#!/usr/bin/env bash
# Instructions the whole door_output program executes for 1 MiB in each shape
# (callgrind; the steady figure on a loaded machine), writing to a raw
# pseudo-terminal that pty_drain reads as fast as possible, as in
# bench/door_output.py: no input from the caller, the line open throughout.
# Usage: bench/door_output_instructions.sh [build dir] [shape...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=$(cd "${1:-$here/../build}" && pwd)/bench
shift || true
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for shape in "${@:-printf disp printf-long disp-block}"; do
    for s in $shape; do
        env -i DOOR_LINE=stdio PATH=/usr/bin:/bin "$bench/pty_drain" "$(command -v valgrind)" --tool=callgrind \
            --callgrind-out-file="$out/cg.$s" --log-file="$out/log.$s" "$bench/door_output" "$s" >/dev/null
        echo "$s: $(sed -n 's/^totals: //p' "$out/cg.$s") instructions"
    done
done
