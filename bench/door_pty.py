#!/usr/bin/env python3
"""Measures the language door as a whole program on a pseudo-terminal.

  door_pty.py idle VESK [SECONDS] [local|remote]
        CPU use of the door waiting at its prompt, its wake-ups (voluntary
        context switches) and, in a second stretch under strace, its polls
  door_pty.py startup VESK [RUNS]
        start to prompt, a whole scripted session, and /bin/true, as medians
  door_pty.py session VESK LEAST [RUNS] [local|remote]
        a whole scripted session (start, choose 2, exit) of the door, of the
        least program doing its job (bench/least_door.c) and of /bin/true, in
        one run, as medians and ratios
  door_pty.py syscalls VESK [local|remote]
        system calls of one whole session (strace -c -f)
  door_pty.py memory VESK [local|remote]
        peak resident memory (VmHWM) of the door at its prompt

The door runs on a scratch node (a temporary directory standing for drive
C:, as in demo/) whose BBS files exist already, as on a running BBS: in a
local session (the demo's configuration) or for a remote caller on standard
input and output (DORINFO1.DEF, COM1 at 38400 BPS, DOOR_LINE=stdio). These
are measurements, not tests.
"""
import os, pty, select, shutil, signal, statistics, subprocess, sys, tempfile, time

PROMPT = b"Enter language Number"
HERE = os.path.dirname(os.path.abspath(__file__))


def make_node(remote=False):
    root = tempfile.mkdtemp(prefix="vesk-bench-")
    shutil.copytree(os.path.join(HERE, "..", "demo"), root, dirs_exist_ok=True)
    os.makedirs(os.path.join(root, "MAIN", "MWORK"), exist_ok=True)
    with open(os.path.join(root, "NODE1", "SYSDAT2.DAT"), "wb") as f:
        f.write(b"C:\\MAIN\\".ljust(256, b"\0"))
    with open(os.path.join(root, "NODE1", "NWORK", "DOORS.TMP"), "wb") as f:
        f.write(bytes(range(0x11, 0x1B)) + b"\0\0" + bytes(range(0x1D, 0x31)) + b"\xff" * 10)
    if remote:
        node = os.path.join(root, "NODE1")
        with open(os.path.join(node, "VESK.CFG"), "wb") as f:
            f.write(b"BBSDir C:\\NODE1\r\nSysopName Demo Sysop\r\nSystemName Vesk Demo BBS\r\nNode 1\r\n")
        with open(os.path.join(node, "DORINFO1.DEF"), "wb") as f:
            f.write(b"VESK DEMO BBS\r\nDEMO\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
                    b"JANE\r\nCALLER\r\nBERLIN\r\n1\r\n100\r\n45\r\n")
    return root


def prepared_node(vesk, remote):
    """A node on which one session has run, so the BBS's files exist."""
    root = make_node(remote)
    run_session([vesk], root, remote)
    return root


def run_session(argv, root, remote, prompt=None):
    """One scripted session: wait for the prompt, choose 2, wait for the end.
    Returns the seconds from the start to the end."""
    prompt = prompt or PROMPT
    t0 = time.monotonic()
    pid, fd = spawn(argv, os.path.join(root, "NODE1"), door_env(root, remote))
    if not read_until(fd, prompt, t0 + 10):
        sys.exit(f"{argv[0]} did not show its prompt")
    os.write(fd, b"2\r")
    read_until(fd, None, t0 + 10)
    os.waitpid(pid, 0)
    seconds = time.monotonic() - t0
    os.close(fd)
    return seconds


def true_on_pty(root, remote=False):
    """/bin/true on a pty with the door's environment: what starting any
    program costs. Returns the seconds from the start to its end."""
    t0 = time.monotonic()
    pid, fd = spawn(["/bin/true"], root, door_env(root, remote))
    read_until(fd, None, t0 + 10)
    os.waitpid(pid, 0)
    seconds = time.monotonic() - t0
    os.close(fd)
    return seconds


def spawn(argv, cwd, env):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execve(argv[0], argv, env)
    return pid, fd


def read_until(fd, text, deadline):
    seen = b""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            return text is None
        if not data:
            return text is None
        seen += data
        if text is not None and text in seen:
            return True
        seen = seen[-len(text or b""):] if text else b""
    return False


def door_env(root, remote=False):
    env = {"TERM": "xterm", "PATH": "/usr/bin:/bin", "HOME": root, "DOOR_DRIVE_C": root}
    if remote:
        env["DOOR_LINE"] = "stdio"
    # bench/console_idle.sh runs the door with the console socket on and off.
    if "DOOR_CONSOLE_SOCKET" in os.environ:
        env["DOOR_CONSOLE_SOCKET"] = os.environ["DOOR_CONSOLE_SOCKET"]
    return env


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def finish(pid, fd):
    try:
        os.kill(pid, 9)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)
    os.close(fd)


def status_field(pid, name):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def idle(vesk, seconds, remote):
    root = prepared_node(vesk, remote)
    try:
        pid, fd = spawn([vesk], os.path.join(root, "NODE1"), door_env(root, remote))
        if not read_until(fd, PROMPT, time.monotonic() + 10):
            sys.exit("the door did not show its prompt")
        read_until(fd, b"\0never\0", time.monotonic() + 0.5)  # settle
        start_ticks, start = cpu_ticks(pid), time.monotonic()
        start_switches = status_field(pid, "voluntary_ctxt_switches")
        read_until(fd, b"\0never\0", start + seconds)  # drain output while waiting
        used = (cpu_ticks(pid) - start_ticks) / os.sysconf("SC_CLK_TCK")
        wall = time.monotonic() - start
        wakeups = (status_field(pid, "voluntary_ctxt_switches") - start_switches) / wall
        # A second stretch under strace counts the polls.
        trace = tempfile.NamedTemporaryFile(prefix="vesk-idle-", delete=False).name
        traced_start = time.monotonic()
        tracer = subprocess.Popen(["strace", "-c", "-o", trace, "-p", str(pid)],
                                  stderr=subprocess.DEVNULL)
        read_until(fd, b"\0never\0", traced_start + seconds)
        tracer.send_signal(signal.SIGINT)
        tracer.wait()
        traced = time.monotonic() - traced_start
        counts = strace_counts(trace)
        os.unlink(trace)
        polls = counts.get("poll", 0) + counts.get("ppoll", 0)
        others = sum(counts.values()) - polls
        kind = "remote" if remote else "local"
        print(f"door idle at the prompt ({kind}): {used:.3f} s CPU in {wall:.1f} s = "
              f"{100 * used / wall:.2f}% of one core; {wakeups:.1f} wake-ups/s; "
              f"under strace {polls / traced:.1f} polls/s and {others / traced:.1f} other calls/s")
        finish(pid, fd)
    finally:
        shutil.rmtree(root, ignore_errors=True)


def strace_counts(path):
    """Calls by name from an strace -c summary."""
    counts = {}
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 5 and fields[-1] != "total" and fields[3].isdigit():
                counts[fields[-1]] = int(fields[3])
    return counts


def session(vesk, least, runs, remote):
    root = prepared_node(vesk, remote)
    door_runs, least_runs, true_runs = [], [], []
    least_prompt = b"Enter language Number"
    try:
        for _ in range(runs):
            door_runs.append(run_session([vesk], root, remote))
            least_runs.append(run_session([least], root, remote, least_prompt))
            true_runs.append(true_on_pty(root, remote))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    door_s, least_s, true_s = (statistics.median(v) for v in (door_runs, least_runs, true_runs))
    kind = "remote" if remote else "local"
    print(f"whole scripted session ({kind}), medians of {runs}: door {1000 * door_s:.2f} ms, "
          f"least program {1000 * least_s:.2f} ms, /bin/true {1000 * true_s:.2f} ms; "
          f"door / least = {door_s / least_s:.2f}, door / true = {door_s / true_s:.2f}")


def syscalls(vesk, remote):
    root = prepared_node(vesk, remote)
    trace = tempfile.NamedTemporaryFile(prefix="vesk-calls-", delete=False).name
    try:
        run_session(["/usr/bin/strace", "-c", "-f", "-o", trace, vesk], root, remote)
        counts = strace_counts(trace)
    finally:
        os.unlink(trace)
        shutil.rmtree(root, ignore_errors=True)
    top = ", ".join(f"{name} {n}" for name, n in sorted(counts.items(), key=lambda c: -c[1])[:8])
    kind = "remote" if remote else "local"
    print(f"system calls of a whole session ({kind}): {sum(counts.values())} ({top})")


def memory(vesk, remote):
    root = prepared_node(vesk, remote)
    try:
        pid, fd = spawn([vesk], os.path.join(root, "NODE1"), door_env(root, remote))
        if not read_until(fd, PROMPT, time.monotonic() + 10):
            sys.exit("the door did not show its prompt")
        read_until(fd, b"\0never\0", time.monotonic() + 0.3)
        hwm = status_field(pid, "VmHWM")
        kind = "remote" if remote else "local"
        print(f"peak resident memory at the prompt ({kind}): VmHWM {hwm} kB = {hwm / 1024:.2f} MB")
        finish(pid, fd)
    finally:
        shutil.rmtree(root, ignore_errors=True)


def startup(vesk, runs):
    to_prompt, session, true_runs = [], [], []
    for _ in range(runs):
        root = make_node()
        try:
            t0 = time.monotonic()
            pid, fd = spawn([vesk], os.path.join(root, "NODE1"), door_env(root))
            if not read_until(fd, PROMPT, t0 + 10):
                sys.exit("the door did not show its prompt")
            t1 = time.monotonic()
            os.write(fd, b"2\r")
            read_until(fd, None, t0 + 10)
            os.waitpid(pid, 0)
            t2 = time.monotonic()
            os.close(fd)
            to_prompt.append(t1 - t0)
            session.append(t2 - t0)
            true_runs.append(true_on_pty(root))
        finally:
            shutil.rmtree(root, ignore_errors=True)
    ms = lambda values: f"{1000 * statistics.median(values):.2f} ms"
    print(f"runs: {runs}")
    print(f"start to prompt:         median {ms(to_prompt)}")
    print(f"whole scripted session:  median {ms(session)}")
    print(f"/bin/true on a pty:      median {ms(true_runs)}")


def kind_argument(args, index):
    return len(args) > index and args[index] == "remote"


if __name__ == "__main__":
    args = sys.argv
    commands = ("idle", "startup", "session", "syscalls", "memory")
    if len(args) < 3 or args[1] not in commands:
        sys.exit(__doc__)
    vesk = os.path.abspath(args[2])
    if args[1] == "idle":
        idle(vesk, float(args[3]) if len(args) > 3 else 10.0, kind_argument(args, 4))
    elif args[1] == "startup":
        startup(vesk, int(args[3]) if len(args) > 3 else 50)
    elif args[1] == "session":
        if len(args) < 4:
            sys.exit(__doc__)
        session(vesk, os.path.abspath(args[3]), int(args[4]) if len(args) > 4 else 50,
                kind_argument(args, 5))
    elif args[1] == "syscalls":
        syscalls(vesk, kind_argument(args, 3))
    else:
        memory(vesk, kind_argument(args, 3))
