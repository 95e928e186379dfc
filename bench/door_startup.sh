#!/usr/bin/env bash
# Start to prompt and a whole scripted session of the door (choose language
# 2), against /bin/true on the same kind of terminal: medians of 50 runs.
# Usage: bench/door_startup.sh [build dir] [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/door_pty.py" startup "${1:-$here/../build}/vesk" "${2:-50}"
