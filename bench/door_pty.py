#!/usr/bin/env python3
"""Measures the language door as a whole program on a pseudo-terminal.

  door_pty.py idle VESK [SECONDS]     CPU use of the door waiting at its prompt
  door_pty.py startup VESK [RUNS]     start to prompt, a whole scripted session,
                                      and /bin/true, as medians over RUNS

The door runs in a local session on a scratch node (a temporary directory
standing for drive C:, as in demo/). These are measurements, not tests.
"""
import os, pty, select, shutil, statistics, sys, tempfile, time

PROMPT = b"Enter language Number"
HERE = os.path.dirname(os.path.abspath(__file__))


def make_node():
    root = tempfile.mkdtemp(prefix="vesk-bench-")
    shutil.copytree(os.path.join(HERE, "..", "demo"), root, dirs_exist_ok=True)
    os.makedirs(os.path.join(root, "MAIN", "MWORK"), exist_ok=True)
    with open(os.path.join(root, "NODE1", "SYSDAT2.DAT"), "wb") as f:
        f.write(b"C:\\MAIN\\".ljust(256, b"\0"))
    with open(os.path.join(root, "NODE1", "NWORK", "DOORS.TMP"), "wb") as f:
        f.write(bytes(range(0x11, 0x1B)) + b"\0\0" + bytes(range(0x1D, 0x31)) + b"\xff" * 10)
    return root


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


def door_env(root):
    return {"TERM": "xterm", "PATH": "/usr/bin:/bin", "HOME": root, "DOOR_DRIVE_C": root}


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


def idle(vesk, seconds):
    root = make_node()
    try:
        pid, fd = spawn([vesk], os.path.join(root, "NODE1"), door_env(root))
        if not read_until(fd, PROMPT, time.monotonic() + 10):
            sys.exit("the door did not show its prompt")
        start_ticks, start = cpu_ticks(pid), time.monotonic()
        read_until(fd, b"\0never\0", start + seconds)  # drain output while waiting
        used = (cpu_ticks(pid) - start_ticks) / os.sysconf("SC_CLK_TCK")
        wall = time.monotonic() - start
        print(f"door idle at the prompt: {used:.3f} s CPU in {wall:.1f} s = {100 * used / wall:.2f}% of one core")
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
            t0 = time.monotonic()
            pid, fd = spawn(["/bin/true"], root, door_env(root))
            read_until(fd, None, t0 + 10)
            os.waitpid(pid, 0)
            true_runs.append(time.monotonic() - t0)
            os.close(fd)
        finally:
            shutil.rmtree(root, ignore_errors=True)
    ms = lambda values: f"{1000 * statistics.median(values):.2f} ms"
    print(f"runs: {runs}")
    print(f"start to prompt:         median {ms(to_prompt)}")
    print(f"whole scripted session:  median {ms(session)}")
    print(f"/bin/true on a pty:      median {ms(true_runs)}")


if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[1] not in ("idle", "startup"):
        sys.exit(__doc__)
    if sys.argv[1] == "idle":
        idle(os.path.abspath(sys.argv[2]), float(sys.argv[3]) if len(sys.argv) > 3 else 10.0)
    else:
        startup(os.path.abspath(sys.argv[2]), int(sys.argv[3]) if len(sys.argv) > 3 else 50)
