// The door's exit: the time settlement, the program's end, the restart after
// an exit that returns, the end-of-program handler and the hang-up.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <fstream>
#include <vector>

#include "door/config.h"
#include "door/control.h"
#include "door/exit.h"
#include "door/init.h"
#include "door/log.h"
#include "door/runtime.h"
#include "platform/host/idle.h"
#include "platform/pc/fossil.h"
#include "platform/pc/pc.h"
#include "platform/pc/video.h"
#include "serial/fossil_way.h"
#include "serial/serial.h"
#include "serial/uart_way.h"
#include "session/status_line.h"
#include "tests/support/session_fixture.h"

using namespace vesk;

namespace {

// Start-up tests with one extra duty: the log-close callback is a global that outlives a session,
// so it is reset after each test.
class DoorExitTest : public StartUpTest {
protected:
    void TearDown() override
    {
        // Cleared before the base class cleans up, so that a callback installed by a test can no
        // longer be called there or by the next test.
        door_log_close = nullptr;
        StartUpTest::TearDown();
    }
};

// The status with which door_exit ends the program, or -1 when it returns.
int program_end_status(uint16_t errorlevel, uint8_t hang_up)
{
    // Here the program's end arrives as a ProgramEnded exception, so the test process survives it.
    // No 16-bit errorlevel can be mistaken for -1.
    try {
        door_exit(errorlevel, hang_up);
    } catch (const ProgramEnded& ended) {
        return ended.status;
    }
    return -1;
}

TEST_F(DoorExitTest, TimeSettlement)
{
    // The limit of 20 withholds 10 of the 30 minutes. With no adjustment, 15 are left after five
    // minutes and the exit gives the 10 back: 25. The minutes used move only by the sysop's
    // adjustment, the other way round: 3 minutes given turn 100 into 97, 2 taken make it 102.
    struct Case {
        int sysop_adjustment;  // minutes the sysop gave (+) or took (-)
        int16_t expected_left;
        int16_t expected_used;
    } cases[] = {
        {0, 25, 100},
        {3, 28, 97},
        {-2, 23, 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sysop_adjustment);
        fresh_session();
        // With the drop file disabled, start-up works on the times set here.
        door.disable_flags = disable_drop_file;
        door.user_time_left = 30;
        door.user_minutes_used = 100;
        door.max_door_time = 20;
        door_init();
        ASSERT_EQ(door.user_time_left, 20);
        // Five real minutes pass; the kernel counts them down.
        clock.advance_seconds(5 * 60 + 59);
        // Nothing runs the kernel between start and exit, so the test does the countdown by hand:
        // 20 - 5 + 3 = 18, and with the withheld 10 the caller leaves with 28. The 59 spare
        // seconds on the clock must not count as a sixth minute.
        door.user_time_left = int16_t(door.user_time_left - 5 + c.sysop_adjustment);
        // This must follow door_init, which clears the flag; without it door_exit would throw and
        // cut the loop short.
        door.exit_no_terminate = 1;
        door_exit(0, 0);
        EXPECT_EQ(door.user_time_left, c.expected_left);
        EXPECT_EQ(door.user_minutes_used, c.expected_used);
    }
}

// The errorlevel comes through unchanged even though a hang-up is asked for in a local session.
// The session must already be taken down when the exception leaves door_exit: runtime stopped,
// line buffers gone.
TEST_F(DoorExitTest, EndsTheProgramWithTheErrorlevel)
{
    door.local_mode = 1;
    door_init();
    EXPECT_EQ(program_end_status(7, 1), 7);
    EXPECT_FALSE(door_rt.runtime_started);
    EXPECT_EQ(door.line_slots[0], nullptr);
}

// Row 24 of the local screen as text.
std::string status_row()
{
    std::string row;
    // Each cell takes two bytes, the character first, so the attribute is skipped. Rows count from
    // 0 here: row 24 starts at byte 2 * 23 * 80 = 3680.
    for (int column = 0; column < 80; ++column) row += char(video_memory()[2 * (23 * 80 + column)]);
    return row;
}

TEST_F(DoorExitTest, RestartedSessionDrawsTheStatusLineAgain)
{
    door.local_mode = 1;
    door_init();
    ASSERT_EQ(status_page, status_page_main);
    door.exit_no_terminate = 1;
    door_exit(0, 0);  // the screen is cleared, the window is the whole screen
    EXPECT_EQ(status_page, status_page_off);

    door_ensure_started();
    EXPECT_EQ(status_page, status_page_main);
    // rfind with position 0 tests for a prefix only, so the rest of the row is left open. The
    // name, place and rate are those of a local session with nothing configured.
    EXPECT_EQ(status_row().rfind("Sysop of Unknown Location at 0 BPS", 0), 0u) << status_row();
}

// The hook is a lambda without captures, so its count lives outside the test and has to be zeroed
// there.
int before_config_calls = 0;

TEST_F(DoorExitTest, ExitThatReturnsAndTheRestart)
{
    before_config_calls = 0;
    write_file("VESK.CFG", "Node 4\n");
    door.config_reader = door_read_config;
    door.config_file_name = "VESK.CFG";
    door.before_config_hook = [] { ++before_config_calls; };
    door.local_mode = 1;
    door_init();
    ASSERT_EQ(door_rt.exit_hook_pending, 0);
    door.exit_no_terminate = 1;
    door_exit(0, 0);  // returns
    EXPECT_FALSE(door_rt.runtime_started);
    EXPECT_EQ(door.line_slots[0], nullptr);

    // A restart is a full start-up: the configuration is read again, which runs the hook a second
    // time, and new line buffers replace those the exit released.
    door_ensure_started();  // the next runtime operation starts again
    EXPECT_TRUE(door_rt.runtime_started);
    EXPECT_EQ(before_config_calls, 2);
    EXPECT_EQ(door.node_number, 4);
    ASSERT_NE(door.line_slots[0], nullptr);
    EXPECT_EQ(door_rt.exit_hook_pending, 0);  // registered once
    // The restart cleared the flag set for the first exit, so the next door_exit would end the
    // program unless the flag is set again.
    EXPECT_EQ(door.exit_no_terminate, 0);
}

std::vector<int> closed_with;

TEST_F(DoorExitTest, EndOfProgramHandlerClosesWithoutEndingTheProgram)
{
    closed_with.clear();
    door_log_close = [](uint16_t errorlevel) { closed_with.push_back(errorlevel); };
    door_exit_hook();  // no session: nothing
    EXPECT_TRUE(closed_with.empty());

    door.local_mode = 1;
    door_init();
    door_exit_hook();
    EXPECT_FALSE(door_rt.runtime_started);
    door_exit_hook();  // the session is closed: nothing more

    // The log-close callback stays installed across fresh_session, which is why the second
    // session's errorlevel lands in the same list.
    fresh_session();
    door.local_mode = 1;
    door.errorlevels_custom = 1;
    door.errorlevel_unexpected = 12;
    door_init();
    door_exit_hook();
    // One entry for each session that was open: 6 is passed without custom errorlevels, 12 comes
    // from errorlevel_unexpected once errorlevels_custom is set. The calls made with no open
    // session added nothing.
    EXPECT_EQ(closed_with, (std::vector<int>{6, 12}));
}

TEST_F(DoorExitTest, ExitBeforeStartUpStartsFirst)
{
    door.local_mode = 1;
    door.exit_no_terminate = 1;  // start-up clears it: the exit ends the program
    EXPECT_EQ(program_end_status(3, 0), 3);
    // The name is filled in by start-up, which shows that door_exit ran it before ending.
    EXPECT_STREQ(door.user_name, "Sysop");
}

TEST_F(DoorExitTest, HangUpDropsDtrAndWaitsAtMostFiveSeconds)
{
    line.carrier_follows_dtr = false;  // the carrier never drops
    serial_install_device(&line);
    door.local_mode = 1;
    door_init();
    door.exit_no_terminate = 1;
    door_exit(0, 1);  // local session: no DTR change
    EXPECT_TRUE(line.dtr_calls.empty());

    fresh_session();
    // Started as a local session, so that start-up needs no drop file; only the rate set
    // afterwards makes the exit treat it as remote.
    door.local_mode = 1;
    door_init();
    door.baud_rate_at_start = 2400;  // as if the line were remote
    door.exit_no_terminate = 1;
    int64_t before = clock_seconds();
    door_exit(0, 1);
    serial_install_device(nullptr);
    // DTR is lowered for the hang-up and raised again afterwards, even though the carrier stayed
    // up.
    EXPECT_EQ(line.dtr_calls, (std::vector<bool>{false, true}));
    // With the carrier stuck, the exit has to use its whole five seconds; the upper bound allows
    // two more.
    EXPECT_GE(clock_seconds() - before, 5);
    EXPECT_LE(clock_seconds() - before, 7);
}

// A session's end on the caller's line itself (at the far end of a socket
// pair), through either way of driving the port, timed on the fake clock: a
// caller who has taken everything or has gone costs no wait; one who has
// stopped reading, with the line full, a few seconds, hang-up or not.
TEST_F(DoorExitTest, AnEndOnTheLineWaitsSecondsAtMostForACallerWhoTakesNothing)
{
    enum class Caller { took_all, gone, stalled };
    struct Case {
        bool fossil;
        Caller caller;
        uint8_t hang_up;
        int64_t most_ms;
    };
    const Case cases[] = {
        {true, Caller::took_all, 0, 0},      {false, Caller::took_all, 0, 0},
        {true, Caller::gone, 0, 0},          {false, Caller::gone, 1, 0},
        {true, Caller::stalled, 0, 10000},   {false, Caller::stalled, 0, 10000},
        {true, Caller::stalled, 1, 10000},   {false, Caller::stalled, 1, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fossil ? "fossil" : "uart") << " caller " << int(c.caller)
                                        << " hang-up " << int(c.hang_up));
        fresh_session();
        door.local_mode = 1;
        door_init();
        door.exit_no_terminate = 1;
        // The local start-up left the port alone, so the test can now set up the machine and open
        // the line itself. With no test device installed, serial_open takes the real FOSSIL or
        // UART way.
        pc_reset();
        fossil_set_installed(true);
        serial_install_device(nullptr);
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        int small = 4096;
        // A small send buffer makes the socket fill after a few kilobytes, so that a stalled
        // caller's bytes soon back up into the driver.
        setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        // This has to be set before serial_open, which takes this end of the pair as the line; the
        // other end plays the caller.
        setenv("DOOR_LINE", ("fd:" + std::to_string(pair[0])).c_str(), 1);
        SerialSettings settings;
        settings.baud_rate = 38400;
        settings.fossil_disabled = c.fossil ? 0 : 1;
        ASSERT_EQ(serial_open(settings), SerialOpenError::none);
        // A rate other than 0 marks the session as remote; for a local one door_exit would leave
        // the line alone.
        door.baud_rate_at_start = 38400;
        if (c.caller == Caller::stalled) {
            // Filled as far as the driver takes bytes without waiting.
            const uint32_t room = c.fossil ? uint32_t(fossil_transmit_buffer_size) : settings.transmit_buffer_size;
            const std::string piece(200, 'x');
            // Each idle_wait lets queued bytes move on to the socket until it takes no more; then
            // the queue grows. With room for 1000, a piece still goes out at 800 queued, and at
            // 1000 the loop stops. The cap of 2000 rounds ends it if the queue never fills.
            for (int i = 0; i < 2000; ++i) {
                const uint32_t queued = c.fossil ? fossil_way_outbound_count() : uart_way_outbound_count();
                if (queued + piece.size() > room) break;
                serial_send_buffer(reinterpret_cast<const uint8_t*>(piece.data()), uint16_t(piece.size()));
                idle_wait();
            }
            // Without bytes still waiting, the stalled case would measure nothing.
            ASSERT_TRUE(serial_outbound_pending());
        } else {
            serial_send_buffer(reinterpret_cast<const uint8_t*>("bye"), 3);
            if (c.caller == Caller::gone) {
                close(pair[1]);
                // Marked as closed, so that the clean-up below does not close the same number
                // twice.
                pair[1] = -1;
            }
        }
        const int64_t before = clock.steady_ms();
        door_exit(2, c.hang_up);
        // A limit of 0 means the exit may not wait even one millisecond on the fake clock.
        EXPECT_LE(clock.steady_ms() - before, c.most_ms);
        serial_install_device(nullptr);
        unsetenv("DOOR_LINE");
        for (int fd : pair)
            if (fd >= 0) close(fd);
        pc_reset();
    }
}

TEST_F(DoorExitTest, ReturnsToTheSavedDirectory)
{
    std::filesystem::create_directory(dir / "work");
    write_file("VESK.CFG", "DoorDir work\n");
    door.config_reader = door_read_config;
    door.config_file_name = "VESK.CFG";
    door.local_mode = 1;
    door_init();
    // Both sides are compared in canonical form, as the test directory may be reached through a
    // symbolic link.
    ASSERT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir / "work"));
    door.exit_no_terminate = 1;
    door_exit(0, 0);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir));
    // The saved directory is used up by the exit, so nothing stale is left for a later session.
    EXPECT_TRUE(door_rt.saved_directory.empty());
}

TEST_F(DoorExitTest, AFailedReturnToTheStartDirectoryIsSaid)
{
    std::filesystem::create_directories(dir / "start");
    std::filesystem::create_directories(dir / "work");
    std::filesystem::current_path(dir / "start");
    door.config_reader = door_read_config;
    door.config_file_name = "VESK.CFG";
    // A DOS path with a backslash, relative to the start directory: it leads to the sibling
    // "work".
    std::ofstream(dir / "start" / "VESK.CFG") << "DoorDir ..\\work\n";
    door.local_mode = 1;
    door_init();
    ASSERT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir / "work"));
    // The start directory vanishes while the door works elsewhere, so the change back must fail.
    // The exit still has to return, with the failure reported on stderr.
    std::filesystem::remove_all(dir / "start");
    door.exit_no_terminate = 1;
    testing::internal::CaptureStderr();
    door_exit(0, 0);
    std::string said = testing::internal::GetCapturedStderr();
    // The path is put together from its parent, because canonical() fails on a directory that no
    // longer exists. The text after the bracket, the reason, is not checked.
    EXPECT_NE(said.find("Unable to return to the start directory " + std::filesystem::canonical(dir).string() +
                        "/start ("),
              std::string::npos)
        << said;
}

}  // namespace
