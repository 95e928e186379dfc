#!/usr/bin/env python3
"""Start-up of the programs that draw no console, and the libraries they map.

  start_libraries.py RUNS NAME=BUILD_DIR [NAME=BUILD_DIR ...]

For each build: a remote session on standard input that has hung up (the
door starts, finds no carrier and ends with status 1; no console is drawn)
and `bbsdata main-dir`, run in turn with the other builds and /bin/true,
RUNS times each; medians of wall time and of the child's CPU time. Then the
shared libraries the door maps in that remote session, in a local session
that draws a console through ncurses, and in bbsdata (LD_DEBUG=libs).
These are measurements, not tests.
"""
import os, statistics, subprocess, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_pty import make_node, spawn, read_until, finish, PROMPT  # noqa: E402

DORINFO = (b"VESK TEST BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
           b"JANE\r\nCALLER\r\nBERLIN\r\n1\r\n100\r\n45\r\n")


def remote_node():
    root = make_node()
    node = os.path.join(root, "NODE1")
    with open(os.path.join(node, "VESK.CFG"), "wb") as f:
        f.write(b"BBSDir C:\\NODE1\r\n")
    with open(os.path.join(node, "DORINFO1.DEF"), "wb") as f:
        f.write(DORINFO)
    return root, node


def run(argv, cwd, env, null):
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=[
        (os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
    _, status, usage = os.wait4(pid, 0)
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status)


def libraries(argv, cwd, env):
    out = subprocess.run(argv, cwd=cwd, env=dict(env, LD_DEBUG="libs"), stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=10).stderr.decode()
    names = [line.split("calling init:")[1].strip() for line in out.splitlines() if "calling init:" in line]
    return sorted({os.path.basename(n) for n in names})


def local_libraries(vesk, env):
    root = make_node()
    try:
        pid, fd = spawn([vesk], os.path.join(root, "NODE1"), dict(env, DOOR_DRIVE_C=root))
        if not read_until(fd, PROMPT, time.monotonic() + 10):
            return ["(no prompt)"]
        with open(f"/proc/{pid}/maps") as f:
            names = {os.path.basename(line.split()[-1]) for line in f if ".so" in line}
        finish(pid, fd)
        return sorted(names)
    finally:
        subprocess.run(["rm", "-rf", root])


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    runs = int(sys.argv[1])
    builds = [(name, os.path.abspath(build)) for name, build in (a.split("=", 1) for a in sys.argv[2:])]
    root, node = remote_node()
    env = {"PATH": "/usr/bin:/bin", "HOME": root, "TERM": "xterm", "DOOR_DRIVE_C": root, "DOOR_LINE": "stdio"}
    os.chdir(node)
    null = os.open("/dev/null", os.O_RDWR)
    commands = []
    for name, build in builds:
        commands.append((f"{name} remote session", [os.path.join(build, "vesk")], 1))
        commands.append((f"{name} bbsdata main-dir", [os.path.join(build, "bbsdata"), "main-dir", "C:\\NODE1"], 0))
    commands.append(("/bin/true", ["/bin/true"], 0))
    times = {label: ([], []) for label, _, _ in commands}
    for _ in range(runs):
        for label, argv, expected in commands:
            wall, cpu, status = run(argv, node, env, null)
            if status != expected:
                sys.exit(f"{label}: status {status}, not {expected}")
            times[label][0].append(wall)
            times[label][1].append(cpu)
    print(f"runs: {runs}, in turn")
    for label, (wall, cpu) in times.items():
        print(f"{label:40} median wall {1000 * statistics.median(wall):.2f} ms, "
              f"CPU {1000 * statistics.median(cpu):.2f} ms")
    for name, build in builds:
        print(f"{name} remote session maps: {' '.join(libraries([os.path.join(build, 'vesk')], node, env))}")
        bbsdata = [os.path.join(build, "bbsdata"), "main-dir", "C:\\NODE1"]
        print(f"{name} bbsdata maps: {' '.join(libraries(bbsdata, node, env))}")
        local_env = {k: v for k, v in env.items() if k != "DOOR_LINE"}
        print(f"{name} local session with a console maps: "
              f"{' '.join(local_libraries(os.path.join(build, 'vesk'), local_env))}")
    subprocess.run(["rm", "-rf", root])


if __name__ == "__main__":
    main()
