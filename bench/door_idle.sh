#!/usr/bin/env bash
# CPU use of the door waiting at its prompt in a local session, over 10
# seconds (utime + stime from /proc/<pid>/stat). Usage: bench/door_idle.sh [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/door_pty.py" idle "${1:-$here/../build}/vesk" 10
