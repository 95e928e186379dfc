#!/usr/bin/env bash
# A whole scripted session (start, choose 2, exit) of the door against the
# least program doing its job and /bin/true, its system calls, its peak
# memory at the prompt and its idle wake-ups, for a remote caller on
# standard input and output and in a local session with the console.
# Usage: bench/door_session.sh [build dir] [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-50}
for kind in remote local; do
    python3 "$here/door_pty.py" session "$build/vesk" "$build/bench/least_door" "$runs" "$kind"
    python3 "$here/door_pty.py" syscalls "$build/vesk" "$kind"
    python3 "$here/door_pty.py" memory "$build/vesk" "$kind"
    python3 "$here/door_pty.py" idle "$build/vesk" 10 "$kind"
done
