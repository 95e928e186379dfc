#!/usr/bin/env python3
"""Caller output at line speed: 1 MiB in each shape of bench/door_output.cpp
(135-byte coloured door_printf lines, 76-byte door_disp lines, 443-byte
door_printf lines, 4 KiB door_disp blocks) to a caller on a pseudo-terminal
who reads as fast as possible (bench/pty_drain), against cat of the very same
bytes into the same kind of terminal (raw mode). pty_drain starts both sides
the same way (fork and exec). Times run from the first byte to the end of the
stream, medians of RUNS pairs of runs (door first in one pair, cat first in
the next), so start-up is left out of both sides; the quartiles of the
pairs' ratios show the spread. Each side's processor time (user and system,
start-up included) is printed beside it: on a loaded machine it moves less
than the elapsed time. The machine's load average is printed before and
after. Pin it to processors of its own with taskset, which the programs it
starts inherit:

  taskset -c 8,9 door_output.py BUILD_DIR [RUNS] [SHAPE...]
"""
import os, statistics, subprocess, sys, tempfile


def reference_bytes(program, mode):
    """What the caller receives, taken from a run with the line on a file."""
    out = tempfile.NamedTemporaryFile(prefix=f"vesk-{mode}-", delete=False)
    # The caller's side of standard input stays open: an ended input is a
    # caller who has gone.
    child = subprocess.Popen([program, mode], stdin=subprocess.PIPE, stdout=out,
                             env={"DOOR_LINE": "stdio", "PATH": "/usr/bin:/bin"})
    if child.wait() != 0:
        sys.exit(f"{program} {mode} failed")
    child.stdin.close()
    out.close()
    return out.name


def timed_read(drain, argv):
    """Runs argv on a raw pseudo-terminal read by pty_drain; returns
    (seconds from the first byte to the end, bytes, the program's processor
    seconds)."""
    out = subprocess.run([drain] + argv, capture_output=True, text=True, check=True,
                         env={"DOOR_LINE": "stdio", "PATH": "/usr/bin:/bin"}).stdout.split()
    return float(out[1]), int(out[0]), float(out[2])


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    bench = os.path.join(os.path.abspath(sys.argv[1]), "bench")
    program, drain = os.path.join(bench, "door_output"), os.path.join(bench, "pty_drain")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    cat = "/bin/cat"
    modes = sys.argv[3:] or ["printf", "disp", "printf-long", "disp-block"]
    print("load average %.2f %.2f %.2f" % os.getloadavg())
    for mode in modes:
        reference = reference_bytes(program, mode)
        size = os.path.getsize(reference)
        door_times, cat_times, door_cpu, cat_cpu, pairs = [], [], [], [], []
        try:
            for run in range(runs):
                # Door first in one pair, cat first in the next.
                for side in ((0, 1) if run % 2 == 0 else (1, 0)):
                    argv = [program, mode] if side == 0 else [cat, reference]
                    seconds, got, cpu = timed_read(drain, argv)
                    if side == 0 and got != size:
                        sys.exit(f"{mode}: the caller got {got} bytes, expected {size}")
                    (door_times if side == 0 else cat_times).append(seconds)
                    (door_cpu if side == 0 else cat_cpu).append(cpu)
                pairs.append(cat_times[-1] / door_times[-1])
        finally:
            os.unlink(reference)
        door_s, cat_s = statistics.median(door_times), statistics.median(cat_times)
        quartiles = statistics.quantiles(pairs, n=4) if len(pairs) > 1 else [pairs[0]] * 3
        print(f"door_{mode}: {size} bytes, median {1000 * door_s:.2f} ms "
              f"({size / door_s / 1e6:.0f} MB/s); cat {1000 * cat_s:.2f} ms "
              f"({size / cat_s / 1e6:.0f} MB/s); door speed / cat speed = {cat_s / door_s:.2f} "
              f"(pairs: quartiles {quartiles[0]:.2f} {quartiles[1]:.2f} {quartiles[2]:.2f})")
        door_c, cat_c = statistics.median(door_cpu), statistics.median(cat_cpu)
        print(f"  processor time, start-up included: door {1000 * door_c:.2f} ms, cat {1000 * cat_c:.2f} ms, "
              f"cat / door = {cat_c / door_c:.2f}")
    print("load average %.2f %.2f %.2f" % os.getloadavg())


if __name__ == "__main__":
    main()
