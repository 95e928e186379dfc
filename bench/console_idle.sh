#!/usr/bin/env bash
# The idle door with its console socket off and on (nobody attached), local
# and remote: CPU, wake-ups and polls a second at the prompt, each over the
# given seconds (default 10). Usage: bench/console_idle.sh [build dir] [seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vesk="${1:-$here/../build}/vesk"
seconds="${2:-10}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for kind in local remote; do
    for setting in none "$scratch/vesk-bench.sock"; do
        printf 'socket %s: ' "$([ "$setting" = none ] && echo off || echo on)"
        DOOR_CONSOLE_SOCKET="$setting" python3 "$here/door_pty.py" idle "$vesk" "$seconds" "$kind"
    done
done
