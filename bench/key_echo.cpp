// Key to echo at the prompt: the door reads a key (door_get_key) and echoes
// it (door_putch) in a remote session on its standard input and output,
// against cat echoing on the same kind of terminal. Both are started the
// same way (fork and exec onto a fresh raw pseudo-terminal) and run side by
// side; the keys go to one and the other in turn, door first in one pair
// and cat first in the next, so that both meet the same moments of the
// machine. Each key waits for its echo before the next goes out.
//
//   build/bench/key_echo [KEYS] [ROUNDS]   (default 2000 keys a round, 5 rounds)
//
// Prints the load average before and after, the processors it may run on
// (pin it with taskset), each round's medians and their ratio, and the
// medians, 90th and 99th percentiles of all rounds together.
#include "bench/bench_pty.h"
#include "door/control.h"
#include "door/init.h"
#include "door/runtime.h"
#include "platform/host/clock.h"
#include "serial/serial.h"
#include "term/input.h"
#include "term/output.h"
#include "tests/support/bare_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vesk;

namespace {

// The door's side: a remote session on standard input and output that
// echoes every key until q.
int door_echoes()
{
    static uint8_t keys[256], sources[256];
    setenv("DOOR_LINE", "stdio", 1);
    door_runtime_reset();
    bare_session_start({.keys = keys, .sources = sources, .slots = 256, .baud_rate = 38400, .ansi = 1});
    const int64_t now = clock_steady_seconds();
    door.next_minute_time = now + 60;
    door.next_status_time = now + 3;
    door_open_serial_port();
    for (;;) {
        const uint8_t key = door_get_key(1);
        if (key == 'q') break;
        door_putch(char(key));
    }
    serial_close();
    return 0;
}

// A program run on a fresh raw pseudo-terminal; master is the caller's side.
struct Echoer {
    const char* name;
    int master = -1;
    pid_t pid = -1;
};

Echoer start(const char* name, char* const argv[])
{
    Echoer e{name};
    termios raw{};
    cfmakeraw(&raw);
    winsize size{25, 80, 0, 0};
    e.pid = forkpty(&e.master, nullptr, &raw, &size);
    if (e.pid < 0) std::exit(2);
    if (e.pid == 0) {
        setenv("DOOR_LINE", "stdio", 1);
        execv(argv[0], argv);
        _exit(127);
    }
    return e;
}

// Microseconds from the key's write to its echo's arrival; negative when
// it never came.
double one_key(const Echoer& e, char key)
{
    const auto begin = std::chrono::steady_clock::now();
    if (write(e.master, &key, 1) != 1) return -1;
    char buffer[256];
    for (;;) {
        pollfd p{e.master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return -1;
        const ssize_t n = read(e.master, buffer, sizeof buffer);
        if (n <= 0) return -1;
        if (std::memchr(buffer, key, size_t(n))) break;
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
}

void print_load(const char* when)
{
    double load[3] = {};
    if (getloadavg(load, 3) == 3) std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "door") == 0) return door_echoes();
    const int key_count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
        std::printf("processors:");
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &cpus)) std::printf(" %d", c);
        std::printf("\n");
    }
    print_load("before");

    char self[] = "/proc/self/exe", door_word[] = "door";
    char* door_argv[] = {self, door_word, nullptr};
    char cat_path[] = "/bin/cat";
    char* cat_argv[] = {cat_path, nullptr};
    std::vector<double> all[2];
    for (int round = 0; round < rounds; ++round) {
        Echoer echoers[2] = {start("door", door_argv), start("cat", cat_argv)};
        std::vector<double> times[2];
        // The first keys wait for start-up and warm both sides; they are not counted.
        for (int i = 0; i < 20; ++i)
            for (const Echoer& e : echoers)
                if (one_key(e, 'w') < 0) {
                    std::fprintf(stderr, "%s did not echo\n", e.name);
                    return 1;
                }
        for (int i = 0; i < key_count; ++i) {
            const char key = char('a' + i % 16);
            for (int k = 0; k < 2; ++k) {
                const int side = (i + k) % 2;
                const double us = one_key(echoers[side], key);
                if (us < 0) {
                    std::fprintf(stderr, "%s echoed %zu of %d keys\n", echoers[side].name, times[side].size(),
                                 key_count);
                    return 1;
                }
                times[side].push_back(us);
            }
        }
        const char quit = 'q';
        if (write(echoers[0].master, &quit, 1) != 1) kill(echoers[0].pid, SIGTERM);
        kill(echoers[1].pid, SIGTERM);
        for (Echoer& e : echoers) {
            waitpid(e.pid, nullptr, 0);
            close(e.master);
        }
        const double door_median = bench_percentile(times[0], 0.5), cat_median = bench_percentile(times[1], 0.5);
        std::printf("round %d: door median %.1f us, cat median %.1f us, door / cat %.2f\n", round + 1, door_median,
                    cat_median, door_median / cat_median);
        for (int side = 0; side < 2; ++side) all[side].insert(all[side].end(), times[side].begin(), times[side].end());
    }
    std::printf("all %d rounds, %d keys each side:\n", rounds, rounds * key_count);
    for (int side = 0; side < 2; ++side)
        std::printf("  %-4s median %6.1f us, 90th percentile %6.1f us, 99th %6.1f us\n", side == 0 ? "door" : "cat",
                    bench_percentile(all[side], 0.5), bench_percentile(all[side], 0.9),
                    bench_percentile(all[side], 0.99));
    std::printf("  door / cat: median %.2f, 90th percentile %.2f\n",
                bench_percentile(all[0], 0.5) / bench_percentile(all[1], 0.5),
                bench_percentile(all[0], 0.9) / bench_percentile(all[1], 0.9));
    print_load("after");
    return 0;
}
