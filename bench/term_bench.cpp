// Speed of the local screen and the output paths that run for every byte
// the door shows: a line written into video memory, a scrolling window, and
// formatted text with colour codes sent to an ANSI caller.
#include "bench/bench_colour_codes.h"
#include "door/control.h"
#include "door/runtime.h"
#include "platform/host/clock.h"
#include "platform/host/fake_clock.h"
#include "platform/pc/video.h"
#include "screen/screen.h"
#include "serial/serial.h"
#include "session/kernel.h"
#include "term/colour.h"
#include "term/output.h"
#include "tests/support/bare_session.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace vesk;

namespace {

// Times local screen writes and formatted output to a caller. The two screen benchmarks reset
// video memory and write straight to it, while the third sends door_printf through a session whose
// serial device is this class. It discards what it is sent and adds up the lengths, with carrier
// always up and nothing ever pending, so no real line speed enters the result.
class NullLine : public SerialDevice {
public:
    size_t bytes = 0;
    bool carrier() override { return true; }
    void set_dtr(bool) override {}
    bool outbound_pending() override { return false; }
    bool inbound_pending() override { return false; }
    void clear_outbound() override {}
    void clear_inbound() override {}
    uint8_t get_char() override { return 0; }
    void send(const uint8_t*, uint16_t length) override { bytes += length; }
};

// 79 characters, so a line begun at column 1 stops one short of the end of an 80-column row; the
// array's 80th byte is the terminator.
const char line80[] =
    "The quick brown fox jumps over the lazy dog while the sysop watches the screen.";

void BM_ScreenPutsLine(benchmark::State& state)
{
    video_reset();
    screen_init();
    screen_set_scroll(false);
    for (auto _ : state) {
        // Back to the same corner each pass, so every write covers the same cells.
        screen_gotoxy(1, 1);
        screen_puts(line80);
        benchmark::DoNotOptimize(video_memory()[0]);
    }
    // sizeof counts the terminator, hence 80 - 1 = 79 bytes a pass.
    state.SetBytesProcessed(state.iterations() * (sizeof line80 - 1));
}
BENCHMARK(BM_ScreenPutsLine);

void BM_ScreenScrollingWindow(benchmark::State& state)
{
    video_reset();
    screen_init();
    screen_window_output();
    for (auto _ : state) {
        // The line feed moves the cursor down a row, so the first passes only fill the window and
        // the later ones scroll it.
        screen_puts("a line that scrolls the output window\r\n");
        benchmark::DoNotOptimize(video_memory()[0]);
    }
}
BENCHMARK(BM_ScreenScrollingWindow);

void BM_DoorPrintfWithColours(benchmark::State& state)
{
    FakeClock clock;
    clock_install(&clock);
    NullLine line;
    serial_install_device(&line);
    door_runtime_reset();
    bare_session_start({.baud_rate = 38400, .ansi = 1, .output_window = false});
    door.remote_keys_enabled = 0;
    bench_colour_codes();
    for (auto _ : state) door_printf("`bright cyan`%2d. `bright white`%s\r\n", 7, "English");
    // The line is local to this call, so its total starts at 0 on each run; kIsRate divides it by
    // the elapsed time.
    state.counters["bytes_sent"] = benchmark::Counter(static_cast<double>(line.bytes),
                                                      benchmark::Counter::kIsRate);
    // Device and clock are locals installed by address, so both are taken out before the function
    // returns.
    serial_install_device(nullptr);
    clock_install(nullptr);
    door_runtime_reset();
}
BENCHMARK(BM_DoorPrintfWithColours);

}  // namespace

BENCHMARK_MAIN();
