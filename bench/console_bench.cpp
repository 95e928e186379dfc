// The sysop's console: presenting an unchanged screen (every idle wait does),
// presenting one changed cell, and decoding a burst of keys.
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/pc/video.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace vesk;

namespace {

// A console on a pseudo-terminal whose output a thread reads away.
struct BenchConsole {
    explicit BenchConsole(const char* term)
    {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        char name[256];
        if (openpty(&master, &slave, name, nullptr, &ws) != 0) return;
        setenv("DOOR_CONSOLE", name, 1);
        setenv("TERM", term, 1);
        video_reset();
        console_open(false);
        // Something has to read the master side all the time: once the terminal's buffer is full,
        // a write to the slave blocks, and console_present would wait inside the timed loop.
        reader = std::thread([this] {
            char buffer[4096];
            while (read(master, buffer, sizeof buffer) > 0) {}
        });
        // Presents once outside the timing, so that the loop of BM_PresentUnchanged starts from a
        // screen already shown.
        console_present();
    }
    ~BenchConsole()
    {
        console_close();
        close(slave);
        close(master);
        // The read on the master has to fail before the thread can end, so the closes come first.
        // After a failed openpty no thread was started, and joining it would throw.
        if (reader.joinable()) reader.join();
        unsetenv("DOOR_CONSOLE");
    }
    int master = -1, slave = -1;
    std::thread reader;
};

void BM_PresentUnchanged(benchmark::State& state)
{
    BenchConsole console("");
    for (auto _ : state) console_present();
}
BENCHMARK(BM_PresentUnchanged);

void BM_PresentOneCell(benchmark::State& state, const char* term)
{
    BenchConsole console(term);
    uint8_t ch = 'A';
    for (auto _ : state) {
        // Two bytes a cell, the character first: row 12, column 40 is byte 2 * (960 + 40) = 2000.
        video_memory()[2 * (12 * 80 + 40)] = ch;
        // Steps from A to Z and round again, so each pass differs from the last in exactly this
        // cell.
        ch = ch == 'Z' ? 'A' : static_cast<uint8_t>(ch + 1);
        console_present();
    }
}
BENCHMARK_CAPTURE(BM_PresentOneCell, ansi, "");
BENCHMARK_CAPTURE(BM_PresentOneCell, curses, "xterm");

void BM_PresentWholeScreen(benchmark::State& state, const char* term)
{
    BenchConsole console(term);
    uint8_t attribute = 0x07;
    for (auto _ : state) {
        attribute = attribute == 0x07 ? 0x1F : 0x07;
        // Attributes are the odd bytes; changing them all leaves no cell as the previous pass had
        // it.
        for (int i = 1; i < video_page_bytes; i += 2) video_memory()[i] = attribute;
        console_present();
    }
}
BENCHMARK_CAPTURE(BM_PresentWholeScreen, ansi, "");
BENCHMARK_CAPTURE(BM_PresentWholeScreen, curses, "xterm");

void BM_DecodeBurst(benchmark::State& state)
{
    std::string burst;
    for (int i = 0; i < 16; ++i) burst += "ab\x1b[A\x1bh\x1b[15~\r";
    for (auto _ : state)
        benchmark::DoNotOptimize(keyboard_decode(reinterpret_cast<const uint8_t*>(burst.data()), burst.size()));
    // Each of the 16 groups holds six keys: a, b, cursor up, Alt-H, F5 and Enter, so 96 a pass.
    state.SetItemsProcessed(state.iterations() * 16 * 6);
}
BENCHMARK(BM_DecodeBurst);

}  // namespace

BENCHMARK_MAIN();
