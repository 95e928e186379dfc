// Speed of the session kernel's idle run, which every output and every wait
// makes, and of the status line's 3-second update and full main-page draw.
#include "door/control.h"
#include "door/runtime.h"
#include "platform/host/clock.h"
#include "platform/host/fake_clock.h"
#include "platform/pc/video.h"
#include "screen/screen.h"
#include "session/kernel.h"
#include "session/status_line.h"
#include "term/input.h"
#include "tests/support/bare_session.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace vesk;

namespace {

// Times three paths through the session kernel and the status line. Each benchmark first calls
// start_session, which puts a fake clock in place and fills the global door state, then loops on
// the call being measured and takes the clock out again. The three share one clock and one pair of
// key buffers, so they depend on start_session running before each loop.
FakeClock bench_clock;
// The session gets bare pointers into these, and 256 matches the slots passed with them; resizing
// either vector would leave the session with stale pointers.
std::vector<uint8_t> keys(256), sources(256);

void start_session()
{
    // Must come before clock_steady_seconds below, so that the deadlines are counted on the fake
    // clock.
    clock_install(&bench_clock);
    door_runtime_reset();
    bare_session_start({.keys = keys.data(), .sources = sources.data(), .slots = 256,
                        .output_window = false, .attribute_unknown = false});
    door.status_layout = door_status_builtin_layout;
    door_status_builtin_layout(status_message_set_up);
    door.text_status_row1 = "                                                                     [Node:     ";
    door.text_status_connection = "%s of %s at %u BPS";
    door.text_status_row2 = "Security:        Time:                                               [F9]=Help ";
    door.text_status_time = "%d mins   ";
    door.text_status_sysop_next = "[SN] ";
    door.text_status_wants_chat = "[Want-Chat]";
    door.text_status_keyboard = "[Keyboard]";
    std::strcpy(door.user_name, "Joe Caller");
    std::strcpy(door.user_location, "Springfield");
    door.status_enabled = door.status_enabled_seen = 1;
    door.remote_keys_enabled = 1;
    const int64_t now = clock_steady_seconds();
    // Both deadlines lie ahead of the current reading, and the loops never set the clock forward
    // themselves.
    door.next_minute_time = now + 60;
    door.next_status_time = now + 3;
    door.inactivity_timeout = 200;
    door.inactivity_warning = 10;
    status_page = status_page_off;
    door_set_statusline(0);
}

void BM_KernelIdleRun(benchmark::State& state)
{
    start_session();
    for (auto _ : state) door_kernel();
    clock_install(nullptr);
}
BENCHMARK(BM_KernelIdleRun);

void BM_KernelRunWithStatusUpdate(benchmark::State& state)
{
    start_session();
    for (auto _ : state) {
        // Asked for on every pass, so an update needn't wait for the 3-second deadline.
        door_request_status_refresh();
        door_kernel();
    }
    clock_install(nullptr);
}
BENCHMARK(BM_KernelRunWithStatusUpdate);

void BM_StatusMainPageDraw(benchmark::State& state)
{
    start_session();
    for (auto _ : state) {
        // Each pass asks for the same page 0, so the redraw flag is raised again before every
        // call.
        door.status_redraw = 1;
        door_set_statusline(0);
    }
    clock_install(nullptr);
}
BENCHMARK(BM_StatusMainPageDraw);

}  // namespace

BENCHMARK_MAIN();
