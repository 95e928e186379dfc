// The session kernel on the fake clock: session ends and their errorlevels,
// the inactivity and minute counts, the sysop's keys, the caller's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <csignal>

#include "door/exit.h"
#include "door/log.h"
#include "door/runtime.h"
#include "platform/host/fatal_signal.h"
#include "platform/console/keyboard.h"
#include "platform/host/process.h"
#include "session/kernel.h"
#include "session/status_line.h"
#include "term/input.h"
#include "tests/support/session_fixture.h"

using namespace vesk;

namespace {

// The session's texts are compared whole, so the line breaks around them count as much as the
// words.
const std::string inactivity_warning =
    "\n\rWARNING: Inactivity timeout in 5 seconds, press a key now to remain online.\n\r\n\r";
const std::string inactivity_timeout =
    "\n\rMaximum user inactivity time has elapsed, please call again.\n\r\n\r";
const std::string time_expired = "\n\rSorry, you have used up of your time for this session.\n\r\n\r";

// The wording is the same for every count, 1 and 0 included, so one function serves all the
// warnings.
std::string time_warning(int minutes)
{
    return "\n\rWARNING: You only have " + std::to_string(minutes) +
           " minute(s) remaining for this session.\n\r\n\r";
}

using KernelTest = SessionTest;

// What before_exit_hook read of the end: the cause and the errorlevel.
std::vector<std::pair<int, int>> ends_seen;
// Reading both fields inside the hook shows that they are set before the hook runs, not just by
// the time the session is over.
void note_end() { ends_seen.emplace_back(door.exit_cause, door.exit_errorlevel); }

// With the carrier gone there is nobody to read a text and no call to hang up, so the end is
// silent and DTR is never dropped.
TEST_F(KernelTest, CarrierLossEndsWithErrorlevelOneWithoutTextOrHangUp)
{
    use_remote_line();
    ends_seen.clear();
    door.before_exit_hook = note_end;
    line.carrier_present = false;
    door_kernel();
    EXPECT_EQ(session_exits, std::vector<int>{1});
    EXPECT_TRUE(session_messages.empty());
    EXPECT_EQ(line.dtr_drops, 0);
    EXPECT_EQ(ends_seen, (std::vector<std::pair<int, int>>{{door_exit_carrier, 1}}));
}

// The exit hook reads why the session ends, with the errorlevel given,
// custom ones included; the door's own door_exit is a normal end.
TEST_F(KernelTest, ExitHookReadsTheCauseAndErrorlevel)
{
    use_remote_line();
    ends_seen.clear();
    door.before_exit_hook = note_end;
    // Switches the door from its built-in errorlevels, 2 for the hang-up key, 5 for the drop key
    // and 4 for inactivity, to the three values set below.
    door.errorlevels_custom = 1;
    door.errorlevel_hangup = 22;
    door.errorlevel_inactivity = 44;
    door.errorlevel_drop = 55;
    keyboard_push_key(bios_key_alt_h);
    door_kernel();
    keyboard_push_key(bios_key_alt_d);
    run_kernel_again();
    door.inactivity_timeout = 10;
    // The idle count starts over here, so the 11 seconds that follow are measured against the new
    // timeout of 10 alone.
    door.last_activity_time = clock_steady_seconds();
    clock.advance_seconds(11);
    run_kernel_again();
    door_rt.runtime_started = 1;
    // A direct call names its own errorlevel, and 7 is reported as given even with the custom
    // levels switched on.
    door_exit(7, 0);
    EXPECT_EQ(ends_seen, (std::vector<std::pair<int, int>>{{door_exit_sysop_hangup, 22},
                                                           {door_exit_sysop_drop, 55},
                                                           {door_exit_inactivity, 44},
                                                           {door_exit_normal, 7}}));
}

// SIGHUP or SIGTERM ends the session as a lost carrier, in a local session
// and with the carrier check switched off too.
TEST_F(KernelTest, StopSignalEndsWithErrorlevelOne)
{
    // Must be in force before the raise: the default action of SIGTERM would end the test program
    // itself. The signal is then only noted, and the next kernel run acts on it.
    fatal_signal_defer();
    door.disable_flags = 0x02;
    raise(SIGTERM);
    door_kernel();
    // Forgets the noted signal so that it does not end the session of a later test.
    fatal_signal_clear();
    EXPECT_EQ(session_exits, std::vector<int>{1});
    EXPECT_TRUE(session_messages.empty());
}

// Two separate reasons to ignore the lost carrier: first the disable bit on a remote line, then,
// with the bit cleared, a baud rate of 0, which makes the session local.
TEST_F(KernelTest, CarrierLossIgnoredWithDisableBitAndInLocalSession)
{
    use_remote_line();
    line.carrier_present = false;
    door.disable_flags = disable_carrier_check;
    door_kernel();
    door.disable_flags = 0;
    door.baud_rate = 0;
    door_kernel();
    EXPECT_TRUE(session_exits.empty());
}

// An idle door sleeps until the kernel's next second, or a tick while an
// application's kernel hook wants to run; a timed key wait still ends on
// its time.
void empty_hook() {}

TEST_F(KernelTest, AnIdleWaitLastsUntilTheNextSecondUnlessAHookRuns)
{
    // The fake clock starts on a whole second, so the full 1000 ms remain; 250 ms later 750 are
    // left, and with a hook installed the shorter tick of 55 ms wins.
    EXPECT_EQ(door_kernel_quiet_ms(), 1000);
    clock.advance_ms(250);
    EXPECT_EQ(door_kernel_quiet_ms(), 750);
    door.kernel_hook = empty_hook;
    EXPECT_EQ(door_kernel_quiet_ms(), 55);
    door.kernel_hook = nullptr;
    const int64_t before = clock.steady_ms();
    // The wait starts 250 ms into a second and has to end 750 ms into another, so its last sleep
    // must be cut at the key's own deadline, not run on to the kernel's next second.
    EXPECT_EQ(door_get_key_ms(3500), door_no_key);
    EXPECT_EQ(clock.steady_ms() - before, 3500);
}

TEST_F(KernelTest, InactivityWarnsOnceThenEndsAfterTimeout)
{
    use_remote_line();
    // The timeout here is 200 seconds. At 190 exactly 10 are left, at 191 the warning comes with 9
    // left, and at 196 it must not come again.
    clock.advance_seconds(190);  // exactly 10 seconds left: no warning yet
    door_kernel();
    EXPECT_TRUE(session_messages.empty());

    clock.advance_seconds(1);
    door_kernel();
    clock.advance_seconds(5);
    door_kernel();
    EXPECT_EQ(session_messages, std::vector<std::string>{inactivity_warning});

    // The comparison is strict: 200 idle seconds are still allowed, and 201 end the session.
    clock.set_seconds(start + 200);  // the deadline itself is not past
    door_kernel();
    EXPECT_TRUE(session_exits.empty());

    clock.advance_seconds(1);
    door_kernel();
    EXPECT_EQ(session_exits, std::vector<int>{4});
    // Reading back() of an empty vector is undefined, so the test stops here if no text was sent.
    ASSERT_FALSE(session_messages.empty());
    EXPECT_EQ(session_messages.back(), inactivity_timeout);
    EXPECT_EQ(line.dtr_drops, 1);  // inactivity hangs up
}

// The key at 195 moves the deadline from 200 to 395. The second stretch warns at 390, with 5
// seconds left, and at 395 the session still goes on because the deadline is not yet past.
TEST_F(KernelTest, KeyStartsANewIdleStretchThatWarnsAgain)
{
    clock.advance_seconds(195);
    door_kernel();
    ASSERT_EQ(session_messages.size(), 1u);

    keyboard_push_key('x');
    door_kernel();
    EXPECT_EQ(door.last_activity_time, start + 195);
    door_kernel();  // the warning is re-armed once the deadline is far again

    clock.advance_seconds(195);
    door_kernel();
    EXPECT_EQ(session_messages, (std::vector<std::string>{inactivity_warning, inactivity_warning}));
    clock.advance_seconds(5);
    door_kernel();
    EXPECT_TRUE(session_exits.empty());
}

// Summer time or a clock set by hand: the local clock jumps an hour either
// way; the idle count and the minute count follow the steady clock only.
TEST_F(KernelTest, LocalClockStepsMoveNoSessionTime)
{
    // The key puts the start of the idle count at 10 seconds. The loop adds 2 x 20, which makes 50
    // in all, short of a full minute, so the minutes left must not change either.
    clock.advance_seconds(10);
    keyboard_push_key('x');
    door_kernel();
    const int32_t left = door.user_time_left;
    // The steps add up: the local clock is first an hour ahead, then an hour behind, so both
    // directions are tried against the same idle stretch.
    for (int64_t step : {3600, -7200}) {
        clock.step_local_seconds(step);
        clock.advance_seconds(20);
        door_kernel();
        EXPECT_TRUE(session_exits.empty()) << step;
        EXPECT_TRUE(session_messages.empty()) << step;
        EXPECT_EQ(door.user_time_left, left) << step;
    }
    // 20 + 20 + 160 makes exactly 200 idle seconds, the last moment allowed; one more second ends
    // the session.
    clock.advance_seconds(160);  // 200 seconds idle on the steady clock
    door_kernel();
    EXPECT_TRUE(session_exits.empty());
    clock.advance_seconds(1);
    door_kernel();
    EXPECT_EQ(session_exits, std::vector<int>{4});
}

// The 1000 seconds without a timeout must not be held against the caller. The count begins at the
// first run that sees the timeout on, so 150 seconds later all is quiet, and 150 + 51 = 201 ends
// the session.
TEST_F(KernelTest, InactivityCountStartsWhenTheTimeoutIsSwitchedOn)
{
    door.inactivity_timeout = 0;
    clock.advance_seconds(1000);
    door_kernel();
    door.inactivity_timeout = 200;
    clock.advance_seconds(150);
    door_kernel();  // counts from here, not from the last key
    clock.advance_seconds(150);
    door_kernel();
    EXPECT_TRUE(session_exits.empty());
    EXPECT_TRUE(session_messages.empty());
    clock.advance_seconds(51);
    door_kernel();
    EXPECT_EQ(session_exits, std::vector<int>{4});
}

TEST_F(KernelTest, MinuteCountWarnsAtThreeTwoOneAndZeroThenEndsInTheSameRun)
{
    // Only the minute count is under test; four idle minutes would otherwise pass the inactivity
    // timeout first.
    door.inactivity_timeout = 0;
    door.user_time_left = 4;
    std::vector<std::string> expected;
    // Each pass lets one minute go by and compares the whole list of texts, so a repeated or early
    // warning fails too. The last pass expects the warning for 0 and the farewell from a single
    // run.
    for (int left = 3; left >= 0; --left) {
        clock.advance_seconds(60);
        door_kernel();
        expected.push_back(time_warning(left));
        if (left == 0) expected.push_back(time_expired);
        EXPECT_EQ(session_messages, expected) << left;
        EXPECT_EQ(door.user_time_left, left);
        EXPECT_EQ(session_exits.size(), left == 0 ? 1u : 0u) << left;
    }
    EXPECT_EQ(session_exits, std::vector<int>{3});
}

// A run takes one minute and moves the next due time by 60 seconds, from start + 60 to start +
// 120. That is still behind the clock at start + 300, so the following run takes another minute
// without the clock moving.
TEST_F(KernelTest, MinuteCountTakesOneMinuteARunAfterALongGap)
{
    door.inactivity_timeout = 0;
    clock.advance_seconds(300);
    door_kernel();
    EXPECT_EQ(door.user_time_left, 59);
    EXPECT_EQ(door.next_minute_time, start + 120);
    door_kernel();
    EXPECT_EQ(door.user_time_left, 58);
}

// The count goes on through 0, -1 and -2; with the limit off, neither the low values nor zero
// itself may warn or end the session.
TEST_F(KernelTest, NoTimeLimitCountsBelowZeroWithoutWarningOrEnd)
{
    door.inactivity_timeout = 0;
    door.disable_flags = disable_time_limit;
    door.user_time_left = 1;
    for (int i = 0; i < 3; ++i) {
        clock.advance_seconds(60);
        door_kernel();
    }
    EXPECT_EQ(door.user_time_left, -2);
    EXPECT_TRUE(session_messages.empty());
    EXPECT_TRUE(session_exits.empty());
}

TEST_F(KernelTest, UpArrowStopsAt1440)
{
    door.user_time_left = 1439;
    keyboard_push_key(bios_key_up);
    keyboard_push_key(bios_key_up);
    door_kernel();  // a time key ends the key loop: one key a run
    EXPECT_EQ(door.user_time_left, 1440);
    // The first Up takes 1439 to 1440 and ends the loop, so the second is still waiting and meets
    // the limit in the next run.
    EXPECT_TRUE(keyboard_key_waiting());
    door_kernel();
    EXPECT_EQ(door.user_time_left, 1440);
}

TEST_F(KernelTest, DownArrowStopsAtZeroAndReachingZeroEndsTheSameRun)
{
    door.user_time_left = 1;
    keyboard_push_key(bios_key_down);
    keyboard_push_key(bios_key_down);
    door_kernel();
    // The first Down takes the last minute, and the time check later in the same run already sees
    // the 0 and ends the session.
    EXPECT_EQ(door.user_time_left, 0);
    EXPECT_EQ(session_exits, std::vector<int>{3});
    EXPECT_EQ(session_messages, std::vector<std::string>{time_expired});
    // The second Down is taken in this run and must not push the count below zero.
    run_kernel_again();
    EXPECT_EQ(door.user_time_left, 0);
}

// One ending key and what it leaves behind: custom selects the door's own errorlevels, hang_ups is
// the expected number of DTR drops, and security_after is the caller's security once the session
// has ended.
struct EndingKeyCase {
    const char* name;
    uint16_t key;
    uint8_t custom;
    int errorlevel;
    int hang_ups;
    uint16_t security_after;
};

class EndingKeyTest : public SessionTest, public ::testing::WithParamInterface<EndingKeyCase> {};

TEST_P(EndingKeyTest, EndsTheSessionWithItsErrorlevel)
{
    const EndingKeyCase& c = GetParam();
    use_remote_line();
    door.errorlevels_custom = c.custom;
    // Set in every case, so the rows with custom at 0 also show that these values are ignored
    // while the switch is off.
    door.errorlevel_hangup = 42;
    door.errorlevel_drop = 43;
    keyboard_push_key(c.key);
    door_kernel();
    EXPECT_EQ(session_exits, std::vector<int>{c.errorlevel});
    EXPECT_EQ(line.dtr_drops, c.hang_ups);
    EXPECT_EQ(door.user_security, c.security_after);
    EXPECT_TRUE(session_messages.empty());
    EXPECT_TRUE(buffered_keys().empty());
}

// Alt-H and Alt-L hang up, while Alt-D ends the session with the line still up. Alt-L differs from
// Alt-H only in setting the caller's security to 0.
INSTANTIATE_TEST_SUITE_P(
    SysopKeys, EndingKeyTest,
    ::testing::Values(EndingKeyCase{"AltH", bios_key_alt_h, 0, 2, 1, 10},
                      EndingKeyCase{"AltD", bios_key_alt_d, 0, 5, 0, 10},
                      EndingKeyCase{"AltL", bios_key_alt_l, 0, 2, 1, 0},
                      EndingKeyCase{"AltHCustom", bios_key_alt_h, 1, 42, 1, 10},
                      EndingKeyCase{"AltDCustom", bios_key_alt_d, 1, 43, 0, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// A key code has the character in its low byte and the scan code in its high byte. The bytes field
// lists what must reach the input buffer, and display_request is the stop or pause letter that the
// key must leave, 0 for none.
struct LocalKeyCase {
    const char* name;
    uint16_t key;
    uint8_t chat_active;
    std::vector<uint8_t> bytes;
    char display_request;
    uint8_t chat_active_after;
};

class LocalKeyTest : public SessionTest, public ::testing::WithParamInterface<LocalKeyCase> {};

TEST_P(LocalKeyTest, ReachesTheInputBufferAsLocalBytes)
{
    const LocalKeyCase& c = GetParam();
    door.chat_active = c.chat_active;
    keyboard_push_key(c.key);
    door_kernel();
    std::vector<BufferedKey> expected;
    // The 1 marks a byte as typed on the local keyboard; bytes from the caller carry 0.
    for (uint8_t byte : c.bytes) expected.push_back({byte, 1});
    EXPECT_EQ(buffered_keys(), expected);
    EXPECT_EQ(door_take_display_request(), c.display_request);
    EXPECT_EQ(door.chat_active, c.chat_active_after);
    EXPECT_EQ(door.last_buffered_key_local, c.bytes.empty() ? 0 : 1);
    EXPECT_EQ(status_page, status_page_off);  // none of these is a page key
}

// A low byte of 0 means an extended key, which is buffered as two bytes: 0x3F00 gives 0 and 0x3F.
// Any other key gives its character alone: 0x1F73 gives 's'. Stop and pause requests go by the
// character, so Ctrl-C asks for 's' and a capital P for 'p', and a key that ends chat leaves
// nothing in the buffer.
INSTANTIATE_TEST_SUITE_P(
    Keys, LocalKeyTest,
    ::testing::Values(LocalKeyCase{"F5", 0x3F00, 0, {0, 0x3F}, 0, 0},
                      LocalKeyCase{"F2", 0x3C00, 0, {0, 0x3C}, 0, 0},
                      LocalKeyCase{"Escape", bios_key_escape, 0, {27}, 0, 0},
                      LocalKeyCase{"EscapeEndsChat", bios_key_escape, 1, {}, 0, 0},
                      LocalKeyCase{"AltCEndsChat", bios_key_alt_c, 1, {}, 0, 0},
                      LocalKeyCase{"LowerS", 0x1F73, 0, {'s'}, 's', 0},
                      LocalKeyCase{"CtrlC", 0x2E03, 0, {3}, 's', 0},
                      LocalKeyCase{"UpperP", 0x1950, 0, {'P'}, 'p', 0},
                      // An extended key's scan code is not a stop key (0x1F is S's).
                      LocalKeyCase{"AltS", 0x1F00, 0, {0, 0x1F}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Ordinary keys do not end the key loop as the time keys do, so one run empties the keyboard and
// keeps the order.
TEST_F(KernelTest, EveryWaitingKeyIsTakenInOneRun)
{
    for (char c : std::string("abc")) keyboard_push_key(static_cast<uint8_t>(c));
    door_kernel();
    EXPECT_EQ(buffered_keys(), (std::vector<BufferedKey>{{'a', 1}, {'b', 1}, {'c', 1}}));
    EXPECT_FALSE(keyboard_key_waiting());
}

std::vector<uint16_t> hooked_keys;

TEST_F(KernelTest, LocalKeyHookSeesTheKeyAndDisableBitDropsIt)
{
    hooked_keys.clear();
    // The hook gets the key before the disable bit discards it, so an application can still act on
    // local keys that the door ignores.
    door.local_key_hook = [](uint16_t key) { hooked_keys.push_back(key); };
    door.disable_flags = disable_local_keys;
    keyboard_push_key('q');
    door_kernel();
    EXPECT_EQ(hooked_keys, std::vector<uint16_t>{'q'});
    EXPECT_TRUE(buffered_keys().empty());
    EXPECT_EQ(door.last_activity_time, clock_seconds());
}

int hotkey_calls;
std::vector<uint8_t> layout_messages;

// The key and its function are paired by index: 0x1100 is in slot 1, so function 1 is called. The
// layout gets its message as well, and the key is used up instead of being buffered.
TEST_F(KernelTest, SysopHotkeyCallsItsFunctionAndTellsTheLayout)
{
    hotkey_calls = 0;
    layout_messages.clear();
    door.status_layout = [](uint8_t message) { layout_messages.push_back(message); };
    door.sysop_hotkey_count = 2;
    door.sysop_hotkeys[0] = 0x1000;
    door.sysop_hotkeys[1] = 0x1100;
    door.sysop_hotkey_functions[1] = [] { ++hotkey_calls; };
    keyboard_push_key(0x1100);
    door_kernel();
    EXPECT_EQ(door.last_sysop_hotkey, 0x1100);
    EXPECT_EQ(hotkey_calls, 1);
    EXPECT_EQ(layout_messages, std::vector<uint8_t>{21});
    EXPECT_TRUE(buffered_keys().empty());
}

TEST_F(KernelTest, KeyboardOffDropsCallerBytesButTheyStillCountAsActivity)
{
    use_remote_line();
    keyboard_push_key(bios_key_alt_k);
    door_kernel();
    EXPECT_EQ(door.remote_keys_enabled, 0);

    clock.advance_seconds(150);
    // With the caller's keyboard off, the bytes are still read from the line and thrown away, so
    // they cannot turn up later when it is switched on again.
    line.inbound = {'h', 'i'};
    door_kernel();
    EXPECT_TRUE(line.inbound.empty());
    EXPECT_TRUE(buffered_keys().empty());
    EXPECT_EQ(door.last_activity_time, start + 150);

    keyboard_push_key(bios_key_alt_k);
    // Alt-K and the bytes wait for the same run. The sysop's keys are handled first, so the
    // keyboard is back on by the time 'p' and 'k' are read, and both are kept.
    line.inbound = {'p', 'k'};
    door_kernel();
    EXPECT_EQ(door.remote_keys_enabled, 1);
    EXPECT_EQ(buffered_keys(), (std::vector<BufferedKey>{{'p', 0}, {'k', 0}}));
    EXPECT_EQ(door_take_display_request(), 'p');
    EXPECT_EQ(door_take_display_request(), 0);  // taking it clears it
    EXPECT_EQ(door.last_buffered_key_local, 0);
}

// The port's bytes move into the input buffer only as far as it has room;
// the rest waits on the line until keys are read.
TEST_F(KernelTest, CallerBytesBeyondTheInputBufferWaitOnTheLine)
{
    use_remote_line();
    std::string typed;
    // The letters follow a fixed cycle, so a lost or swapped byte shows in the final comparison.
    // None is 0, which door_fetch_key returns for an empty buffer.
    for (int i = 0; i < 1000; ++i) typed += char('a' + i % 26);
    line.inbound.assign(typed.begin(), typed.end());
    door_kernel();
    EXPECT_EQ(door_input_room(), 0);
    // A buffer of n slots holds n - 1 bytes, so everything beyond that must still be on the line.
    EXPECT_EQ(line.inbound.size(), 1000u - (door.input_buffer_slots - 1));
    std::string got;
    // Each pass refills the buffer from the line and then empties it. The limit of 100 runs makes
    // the test fail instead of hang if bytes stop coming.
    for (int runs = 0; runs < 100 && got.size() < typed.size(); ++runs) {
        door_kernel();
        for (uint8_t key; (key = door_fetch_key()) != 0;) got += char(key);
    }
    EXPECT_EQ(got, typed);
}

// From the sysop's keyboard these would hang up and end chat. From the line they are plain data:
// all four are buffered, the zero byte included.
TEST_F(KernelTest, CallerBytesAreNotSysopKeys)
{
    use_remote_line();
    line.inbound = {0x00, 0x23, 'H', 0x1B};  // the bytes of Alt-H and an Escape
    door.chat_active = 1;
    door_kernel();
    EXPECT_TRUE(session_exits.empty());
    EXPECT_EQ(door.chat_active, 1);
    EXPECT_EQ(buffered_keys().size(), 4u);
}

int kernel_hook_calls;

TEST_F(KernelTest, NestedRunReturnsAtOnce)
{
    kernel_hook_calls = 0;
    // The hook calls the kernel from inside a run; without the guard the two would call each other
    // without end.
    door.kernel_hook = [] {
        ++kernel_hook_calls;
        door_kernel();
    };
    door.user_time_left = 4;
    door.inactivity_timeout = 0;
    clock.advance_seconds(60);
    door_kernel();
    EXPECT_EQ(kernel_hook_calls, 1);
    EXPECT_EQ(door.user_time_left, 3);  // counted once, not by the nested call
    door_kernel();
    EXPECT_EQ(kernel_hook_calls, 2);  // the guard is released at the end of a run
}

std::vector<std::string> shell_events;

// A child that only notes that it ran.
struct NotedChild : ChildRunner {
    // Takes the place of the real child, so no program is started and the place of the launch
    // among the other steps can be seen.
    int run(const ChildProgram&, int*) override
    {
        shell_events.push_back("child");
        return 0;
    }
};

TEST_F(KernelTest, ShellKeyRunsTheShellStepsInOrder)
{
    NotedChild child;
    host_install_child_runner(&child);
    shell_events.clear();
    // The log, the hooks and the child all write to one list, which is what makes their order
    // relative to each other visible.
    door_log_write = [](uint16_t message) { shell_events.push_back("log " + std::to_string(message)); };
    door.before_shell_hook = [] {
        shell_events.push_back(door.in_sysop_hook ? "before in hook" : "before");
        door_kernel();  // returns at once: the kernel stays held during the shell
    };
    door.after_shell_hook = [] { shell_events.push_back(door.in_sysop_hook ? "after in hook" : "after"); };
    door.text_before_shell = nullptr;
    door.text_after_shell = nullptr;
    keyboard_push_key(0x2400);  // Alt-J
    door_kernel();
    // The runner is a local of this test, so the pointer to it is withdrawn before it goes out of
    // scope.
    host_install_child_runner(nullptr);
    EXPECT_EQ(shell_events,
              (std::vector<std::string>{"log 6", "before in hook", "child", "after in hook", "log 7"}));
    EXPECT_EQ(door.in_sysop_hook, 0);
    EXPECT_EQ(door.sysop_shell_active, 0);
}

TEST_F(KernelTest, InsideAHookShellIsIgnoredAndChatIsRemembered)
{
    shell_events.clear();
    door_log_write = [](uint16_t message) { shell_events.push_back("log " + std::to_string(message)); };
    // Stands for a hook in progress. A second shell is dropped for good, but a chat request is
    // kept in chat_pending until a run finds the hook finished.
    door.in_sysop_hook = 1;
    keyboard_push_key(0x2400);  // Alt-J
    keyboard_push_key(0x2E00);  // Alt-C
    door_kernel();
    EXPECT_TRUE(shell_events.empty());
    EXPECT_EQ(door.chat_pending, 1);
    door_kernel();
    EXPECT_EQ(door.chat_pending, 1);  // still inside the hook

    door.in_sysop_hook = 0;
    // Ends the chat before it waits for input, so the test needs no further keys to get out of it.
    door.before_chat_hook = [] { door.chat_active = 0; };  // the chat ends as it starts
    door_kernel();
    door.before_chat_hook = nullptr;
    EXPECT_EQ(door.chat_pending, 0);
    EXPECT_EQ(door.page_answered, 1);  // chat started
    EXPECT_TRUE(buffered_keys().empty());
}

TEST_F(KernelTest, SysopNextKeyTogglesAndRefreshesAtOnce)
{
    clock.advance_seconds(1);
    keyboard_push_key(bios_key_alt_n);
    keyboard_push_key('z');
    door_kernel();
    EXPECT_EQ(door.sysop_next, 1);
    // The run happens at start + 1, and 3 seconds more give start + 4: the toggle does not wait
    // for the refresh that was already due.
    EXPECT_EQ(door.next_status_time, start + 4);  // refreshed now, next one 3 seconds on
    EXPECT_TRUE(keyboard_key_waiting());           // the rest waits for the next run
}

TEST_F(KernelTest, KernelRecordsTheTickCountAtTheEndOfARun)
{
    // Moves the tick count well away from its value at the start, so a field left from the set-up
    // would not match.
    clock.advance_seconds(10);
    door_kernel();
    EXPECT_EQ(door.kernel_last_tick, clock_ticks());
}

}  // namespace
