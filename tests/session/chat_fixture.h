// Page and chat sessions on the fake clock: a remote ANSI caller whose bytes
// the test reads with the moment each was sent, the page and chat settings, and
// a script of what the caller and the sysop do, one step at each wait for
// input (each release of the time slice).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/host/fake_clock.h"
#include "tests/support/session_fixture.h"

using namespace vesk;

// A caller's line that also notes when each byte went out.
class TimedLine : public FakeLine {
public:
    std::vector<int64_t> sent_ms;
    void send(const uint8_t* bytes, uint16_t length) override
    {
        FakeLine::send(bytes, length);
        sent_ms.insert(sent_ms.end(), length, clock_instance().local_ms());
    }
};

// One step of the script: a byte from the caller, a key on the sysop's
// keyboard, a jump of the clock, or nothing (a kernel run passes).
struct ScriptStep {
    enum Kind { caller, sysop, advance, idle } kind;
    uint16_t value;
};

// The fake clock that plays the script: each wait first takes one step.
class ScriptClock : public FakeClock {
public:
    using FakeClock::FakeClock;
    void wait_readable(const int* fds, int count, int timeout_ms) override;
    std::deque<ScriptStep> steps;
    FakeLine* line = nullptr;
};

class ChatSessionTest : public SessionTest {
protected:
    void SetUp() override;

    void caller_types(const std::string& text);
    void sysop_types(uint16_t key);
    void advance_seconds(uint16_t seconds);
    void idle_runs(int runs);
    // Sets the local time of day.
    void at_time(int hour, int minute);

    ScriptClock script_clock{};
    TimedLine timed{};
    std::vector<uint16_t> log_messages;
};
