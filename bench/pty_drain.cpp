// A caller who reads as fast as possible: runs a program on a raw
// pseudo-terminal, reads everything it writes and prints the bytes, the
// seconds from the first byte to the end of the stream and the program's
// processor seconds (user and system).
//   pty_drain PROGRAM [ARGUMENTS...]
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: pty_drain PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    termios raw{};
    cfmakeraw(&raw);
    int master = -1;
    pid_t child = forkpty(&master, nullptr, &raw, nullptr);
    if (child < 0) return 1;
    if (child == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point first{};
    bool started = false;
    long long bytes = 0;
    static char buffer[1 << 16];
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the program has closed the terminal
        if (!started) {
            first = Clock::now();
            started = true;
        }
        bytes += n;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - first).count();
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%lld %.6f %.6f\n", bytes, started ? seconds : 0.0, cpu);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
