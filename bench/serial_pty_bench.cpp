// The serial driver's two ways to a caller on a pseudo-terminal, against
// `cat` on the same kind of terminal, in one run:
//   throughput  1 MiB through door_disp (in 32 KiB calls, no local echo) by
//               the FOSSIL way and the UART way (NoFossil), against cat of
//               the same bytes; the master side is read as fast as it can;
//   latency     key to echo: a key typed on the master, the door reads it
//               (door_get_key) and echoes it (door_putch); median and 99th
//               percentile over 1000 keys, against cat echoing on a raw
//               terminal.
// Each round makes a fresh raw pseudo-terminal and a forked writer; the
// writers take turns within each round. The machine's load is printed with
// the figures. Pinning the run to one core (taskset -c N) puts writer and
// reader on the same core for every writer alike.
//
//   build/bench/serial_pty_bench [ROUNDS] [throughput]
// (ROUNDS default 9; medians printed; "throughput" leaves out the keys, as
// bench/serial_instructions.sh runs it)
#include "bench/bench_pty.h"
#include "bench/bench_remote_session.h"
#include "door/control.h"
#include "door/init.h"
#include "platform/host/clock.h"
#include "platform/pc/video.h"
#include "screen/screen.h"
#include "serial/serial.h"
#include "session/kernel.h"
#include "term/input.h"
#include "term/output.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace vesk;

namespace {

constexpr size_t data_size = 1024 * 1024;
constexpr size_t call_size = 32 * 1024;
constexpr int key_count = 1000;

enum class Writer { cat, fossil, uart };
const char* writer_name(Writer w) { return w == Writer::cat ? "cat" : w == Writer::fossil ? "FOSSIL way" : "UART way"; }

std::string bench_text()
{
    std::string text;
    const char line[] = "The quick brown fox jumps over the lazy dog while the sysop watches.\r\n";
    while (text.size() < data_size) text += line;
    text.resize(data_size);
    return text;
}

// A remote session set up in the control block, the port opened the given
// way on the line DOOR_LINE names.
void start_door(const std::string& slave, Writer way)
{
    bench_remote_session(slave);
    door.fossil_disabled = way == Writer::uart;
    screen_init();
    screen_window_output();
    door_open_serial_port();
}

[[noreturn]] void door_writes(const std::string& slave, Writer way, const std::string& file)
{
    // Read in one piece, as cat reads its file in blocks: the door's side
    // counts no byte-by-byte stream reading.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::string text(size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(text.data(), std::streamsize(text.size()));
    start_door(slave, way);
    for (size_t at = 0; at < text.size(); at += call_size)
        door_disp(text.data() + at, uint16_t(std::min(call_size, text.size() - at)), 0);
    serial_close();
    _exit(0);
}

[[noreturn]] void door_echoes(const std::string& slave, Writer way)
{
    start_door(slave, way);
    for (;;) {
        uint8_t key = door_get_key(1);
        if (key == 'q') break;
        door_putch(char(key));
    }
    serial_close();
    _exit(0);
}

[[noreturn]] void cat_runs(const std::string& slave, const std::string* file)
{
    const int fd = open(slave.c_str(), O_RDWR);
    if (fd < 0) _exit(1);
    dup2(fd, 0);
    dup2(fd, 1);
    if (file) execlp("cat", "cat", file->c_str(), static_cast<char*>(nullptr));
    execlp("cat", "cat", static_cast<char*>(nullptr));
    _exit(127);
}

struct Pty {
    int master = -1, slave = -1;
    std::string path;
    Pty()
    {
        char name[128];
        termios raw{};
        cfmakeraw(&raw);
        winsize size{25, 80, 0, 0};
        if (openpty(&master, &slave, name, &raw, &size) != 0) std::exit(2);
        path = name;
    }
    ~Pty()
    {
        close(slave);
        close(master);
    }
};

pid_t start(Writer w, const Pty& pty, const std::string* file)
{
    const pid_t pid = fork();
    if (pid == 0) {
        close(pty.master);
        if (w == Writer::cat) cat_runs(pty.path, file);
        if (file) door_writes(pty.path, w, *file);
        door_echoes(pty.path, w);
    }
    return pid;
}

// The elapsed time of a round and the writer's processor time in it (user
// and system, from its exit).
struct Round {
    double seconds = 0, user = 0, system = 0;
};

double cpu_seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

Round throughput_round(Writer w, const std::string& file)
{
    Pty pty;
    const auto begin = std::chrono::steady_clock::now();
    const pid_t pid = start(w, pty, &file);
    const size_t got = bench_read_master(pty.master, data_size);
    const auto end = std::chrono::steady_clock::now();
    rusage usage{};
    wait4(pid, nullptr, 0, &usage);
    if (got != data_size) {
        std::fprintf(stderr, "%s delivered %zu of %zu bytes\n", writer_name(w), got, data_size);
        std::exit(1);
    }
    return {std::chrono::duration<double>(end - begin).count(), cpu_seconds(usage.ru_utime),
            cpu_seconds(usage.ru_stime)};
}

// Microseconds from each key to its echo.
std::vector<double> latency_round(Writer w)
{
    Pty pty;
    const pid_t pid = start(w, pty, nullptr);
    std::vector<double> times;
    char buffer[256];
    for (int i = 0; i < key_count; ++i) {
        const char key = char('a' + i % 16);
        const auto begin = std::chrono::steady_clock::now();
        if (write(pty.master, &key, 1) != 1) break;
        bool echoed = false;
        while (!echoed) {
            pollfd p{pty.master, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) break;
            const ssize_t n = read(pty.master, buffer, sizeof buffer);
            if (n <= 0) break;
            echoed = std::memchr(buffer, key, size_t(n)) != nullptr;
        }
        if (!echoed) break;
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
    }
    if (w == Writer::cat) {
        kill(pid, SIGTERM);
    } else {
        const char quit = 'q';
        if (write(pty.master, &quit, 1) != 1) kill(pid, SIGTERM);
    }
    waitpid(pid, nullptr, 0);
    if (times.size() != size_t(key_count)) {
        std::fprintf(stderr, "%s echoed %zu of %d keys\n", writer_name(w), times.size(), key_count);
        std::exit(1);
    }
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    char dir[] = "/tmp/vesk-serial-bench-XXXXXX";
    if (!mkdtemp(dir)) return 2;
    const std::string file = std::string(dir) + "/BENCH.TXT";
    std::ofstream(file, std::ios::binary) << bench_text();

    const Writer writers[] = {Writer::cat, Writer::fossil, Writer::uart};
    std::vector<double> seconds[3], user[3], system[3];
    for (int r = 0; r < rounds; ++r) {
        for (Writer w : writers) {
            const Round round = throughput_round(w, file);
            seconds[int(w)].push_back(round.seconds);
            user[int(w)].push_back(round.user);
            system[int(w)].push_back(round.system);
        }
    }
    std::remove(file.c_str());
    rmdir(dir);
    double load[3] = {};
    if (getloadavg(load, 3) == 3) std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("rounds: %d, 1 MiB through door_disp in %zu-byte calls\n", rounds, call_size);
    const double cat_s = bench_percentile(seconds[0], 0.5);
    for (Writer w : writers) {
        const double s = bench_percentile(seconds[int(w)], 0.5);
        std::printf("%-11s median %7.2f ms, %5.0f MB/s, %.2f of cat; writer's processor time %.1f ms user, "
                    "%.1f ms system\n",
                    writer_name(w), 1000 * s, double(data_size) / 1e6 / s, cat_s / s,
                    1000 * bench_percentile(user[int(w)], 0.5), 1000 * bench_percentile(system[int(w)], 0.5));
    }

    if (argc > 2 && std::strcmp(argv[2], "throughput") == 0) return 0;
    std::printf("key to echo over %d keys:\n", key_count);
    std::vector<double> cat_keys = latency_round(Writer::cat);
    const double cat_median = bench_percentile(cat_keys, 0.5), cat_p99 = bench_percentile(cat_keys, 0.99);
    for (Writer w : writers) {
        std::vector<double> keys = w == Writer::cat ? cat_keys : latency_round(w);
        const double median = bench_percentile(keys, 0.5), p99 = bench_percentile(keys, 0.99);
        std::printf("%-11s median %6.1f us (%.2fx cat), p99 %6.1f us (%.2fx cat)\n", writer_name(w),
                    median, median / cat_median, p99, p99 / cat_p99);
    }
    return 0;
}
