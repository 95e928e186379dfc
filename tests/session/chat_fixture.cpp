// The page and chat fixture: the script plays from the clock's waits.
#include "tests/session/chat_fixture.h"

#include "door/log.h"
#include "platform/host/fake_clock.h"
#include "platform/console/keyboard.h"
#include "session/status_line.h"

using namespace vesk;

namespace {

// A plain function cannot see the fixture, so record_log reaches the running test's vector through
// this pointer, which SetUp has to set before anything is logged.
std::vector<uint16_t>* logged = nullptr;

void record_log(uint16_t message) { logged->push_back(message); }

}  // namespace

// Each wait plays at most one step and then waits as the plain fake clock does, so a key or byte
// queued here is already there when the waiting code looks again.
void ScriptClock::wait_readable(const int* fds, int count, int timeout_ms)
{
    if (!steps.empty()) {
        // The step is copied because pop_front ends the life of the element that front refers to.
        const ScriptStep step = steps.front();
        steps.pop_front();
        switch (step.kind) {
        case ScriptStep::caller: line->inbound.push_back(static_cast<uint8_t>(step.value)); break;
        case ScriptStep::sysop: keyboard_push_key(step.value); break;
        case ScriptStep::advance: advance_seconds(step.value); break;
        case ScriptStep::idle: break;
        }
    }
    FakeClock::wait_readable(fds, count, timeout_ms);
}

void ChatSessionTest::SetUp()
{
    SessionTest::SetUp();
    // A caller step writes through this pointer, so it is set before the clock is installed and
    // can play anything.
    script_clock.line = &timed;
    clock_install(&script_clock);
    logged = &log_messages;
    serial_install_device(&timed);
    door.baud_rate = 9600;
    door.user_ansi = 1;
    door.current_attribute = 7;
    door_log_write = record_log;

    door.chat_sysop_colour = 0x0C;
    door.chat_user_colour = 0x0F;
    door.paging_mode = 2;
    door.paging_start = 1440;
    door.paging_end = 1440;
    door.page_duration = 15;
    door.paging_status_page = status_page_unchanged;
}

void ChatSessionTest::caller_types(const std::string& text)
{
    // The cast keeps a high byte from being sign-extended: '\xE4' is queued as 0x00E4.
    for (char c : text) script_clock.steps.push_back({ScriptStep::caller, static_cast<uint8_t>(c)});
}

void ChatSessionTest::sysop_types(uint16_t key) { script_clock.steps.push_back({ScriptStep::sysop, key}); }

void ChatSessionTest::advance_seconds(uint16_t seconds)
{
    script_clock.steps.push_back({ScriptStep::advance, seconds});
}

void ChatSessionTest::idle_runs(int runs)
{
    for (int i = 0; i < runs; ++i) script_clock.steps.push_back({ScriptStep::idle, 0});
}

void ChatSessionTest::at_time(int hour, int minute)
{
    // The local clock alone: the session's elapsed times do not move.
    const int64_t now = clock_seconds();
    // With now at 100000, midnight is 86400, and at_time(1, 30) steps the local clock by 86400 +
    // 5400 - 100000 = -8200 seconds.
    const int64_t midnight = now - now % 86400;
    script_clock.step_local_seconds(midnight + hour * 3600 + minute * 60 - now);
}
