// Throughput of a display file to a caller on a pseudo-terminal: a 1 MiB
// ANSI file shown by door_send_file to an ANSI caller with page pausing off,
// against `cat` of the same file into the same kind of terminal, in one run.
// Each round makes a fresh raw pseudo-terminal, starts the writer (a forked
// door session on the line DOOR_LINE names, or cat) and reads the master
// side as fast as it can until every byte has arrived.
//
//   build/bench/display_pty_bench [ROUNDS]    (default 15; medians printed)
#include "bench/bench_ansi_screen.h"
#include "bench/bench_pty.h"
#include "bench/bench_remote_session.h"
#include "door/control.h"
#include "platform/host/clock.h"
#include "platform/pc/video.h"
#include "screen/screen.h"
#include "serial/serial.h"
#include "session/kernel.h"
#include "term/display_file.h"
#include "term/emulation.h"
#include "term/input.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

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

constexpr size_t file_size = 1024 * 1024;

// The door side: a remote ANSI session set up in the control block, the
// line opened through the host driver, the file shown, the process ended.
[[noreturn]] void show_as_door(const std::string& slave, const std::string& file)
{
    bench_remote_session(slave);
    door.display_codes_off = 1;
    door.display_pause_allowed = door.display_stop_allowed = 1;
    door.page_pausing = 0;
    door.user_screen_length = 23;
    screen_init();
    screen_window_output();
    SerialSettings settings;
    settings.baud_rate = door.baud_rate;
    serial_open(settings);
    const int16_t shown = door_send_file(file.c_str());
    serial_close();
    _exit(shown == 1 ? 0 : 1);
}

[[noreturn]] void show_with_cat(const std::string& slave, const std::string& file)
{
    const int fd = open(slave.c_str(), O_WRONLY);
    if (fd < 0) _exit(1);
    dup2(fd, 1);
    execlp("cat", "cat", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// Seconds from the start of the writer until the last byte is read.
double one_round(bool door_side, const std::string& file)
{
    int master = -1, slave = -1;
    char name[128];
    termios raw{};
    cfmakeraw(&raw);
    winsize size{25, 80, 0, 0};
    if (openpty(&master, &slave, name, &raw, &size) != 0) std::exit(2);
    const std::string slave_path = name;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(master);
        close(slave);
        if (door_side) show_as_door(slave_path, file);
        show_with_cat(slave_path, file);
    }
    const size_t got = bench_read_master(master, file_size);
    const auto end = std::chrono::steady_clock::now();
    int status = 0;
    close(slave);
    waitpid(pid, &status, 0);
    close(master);
    if (got != file_size) {
        std::fprintf(stderr, "%s delivered %zu of %zu bytes\n", door_side ? "door" : "cat", got,
                     file_size);
        std::exit(1);
    }
    return std::chrono::duration<double>(end - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    char dir[] = "/tmp/vesk-display-bench-XXXXXX";
    if (!mkdtemp(dir)) return 2;
    const std::string file = std::string(dir) + "/BENCH.ANS";
    std::ofstream(file, std::ios::binary) << bench_ansi_screen(file_size);
    std::vector<double> door_times, cat_times;
    for (int r = 0; r < rounds; ++r) {
        cat_times.push_back(one_round(false, file));
        door_times.push_back(one_round(true, file));
    }
    std::remove(file.c_str());
    rmdir(dir);
    const double cat_s = bench_percentile(cat_times, 0.5), door_s = bench_percentile(door_times, 0.5);
    const double mb = static_cast<double>(file_size) / 1e6;
    std::printf("rounds: %d, file: %zu bytes of ANSI\n", rounds, file_size);
    std::printf("cat:          median %.2f ms, %.0f MB/s\n", 1000 * cat_s, mb / cat_s);
    std::printf("door display: median %.2f ms, %.0f MB/s\n", 1000 * door_s, mb / door_s);
    std::printf("door / cat throughput: %.2f\n", cat_s / door_s);
    return 0;
}
