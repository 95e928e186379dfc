// Cost per byte of the local rendering: a display file's bytes through the
// local emulation alone (nothing sent), for an ANSI screen, plain text and
// AVATAR codes.
#include "bench/bench_ansi_screen.h"
#include "door/control.h"
#include "door/runtime.h"
#include "platform/host/clock.h"
#include "platform/host/fake_clock.h"
#include "platform/pc/video.h"
#include "screen/screen.h"
#include "session/kernel.h"
#include "term/emulation.h"
#include "tests/support/bare_session.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace vesk;

namespace {

// Times passes of the same bytes through the emulation. The session is set up once, so each pass
// goes on from the cursor and screen the one before left.
void render(benchmark::State& state, const std::string& bytes)
{
    FakeClock clock;
    clock_install(&clock);
    door_runtime_reset();
    bare_session_start({.attribute_unknown = false, .timers = false});
    door.display_codes_off = 1;
    for (auto _ : state) {
        door_emulate_bytes(bytes.data(), bytes.size(), 0);
        benchmark::DoNotOptimize(video_memory()[0]);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    // kIsRate divides the bytes by the elapsed time and kInvert turns that over into seconds a
    // byte: 65,536,000 bytes in 0.65536 s give 10 ns.
    state.counters["time_per_byte"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(bytes.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The installed clock is a local of this function, so it must be taken out before the return
    // leaves a dangling pointer.
    clock_install(nullptr);
    door_runtime_reset();
}

void BM_EmulateAnsiScreen(benchmark::State& state) { render(state, bench_ansi_screen(64 * 1024)); }
BENCHMARK(BM_EmulateAnsiScreen);

void BM_EmulatePlainText(benchmark::State& state)
{
    std::string text;
    while (text.size() < 64 * 1024) text += "The quick brown fox jumps over the lazy dog, and the sysop sees it.\r\n";
    render(state, text);
}
BENCHMARK(BM_EmulatePlainText);

void BM_EmulateAvatarCodes(benchmark::State& state)
{
    std::string avt;
    while (avt.size() < 64 * 1024) {
        // The \x19 code repeats a character: \xc4 comes \x28 = 40 times.
        avt += "\x16\x01\x1e Title \x16\x01\x07\x19\xc4\x28\r\n";
        avt += "\x16\x08\x05\x0a\x16\x07text\x16\x0a\x01\x02\x01\x17\x50";
        // The literal is split after \x03 because a and b are hex digits and would be taken into
        // the escape. The pattern of three characters, repeated five times, draws 15.
        avt += std::string("\x16\x0c\x17\x02\x10", 5) + "\x16\x19\x03" "ab-\x05\r\n";
    }
    render(state, avt);
}
BENCHMARK(BM_EmulateAvatarCodes);

}  // namespace

BENCHMARK_MAIN();
