// A caller who has stopped reading, through either way of driving the port:
// the door is in the middle of a long menu, its line full, and the session
// still ends promptly when it is stopped or the sysop drops the caller.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/app/console_pty.h"
#include "tests/app/door_runs.h"
#include "tests/app/event_waits.h"
#include "tests/support/numbered_lines.h"

namespace {

// The n-th line (from 1) of a text of CR LF lines.
std::string line_of(const std::string& text, int n)
{
    std::istringstream in(text);
    std::string line;
    for (int i = 0; i < n && std::getline(in, line); ++i) {
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// A remote node whose caller is at the far end of a socket pair that the
// test never reads, with a menu far longer than the line holds, and the
// sysop's console on a terminal of its own.
class StalledCaller : public ::testing::TestWithParam<PortWay> {
protected:
    void start(const std::vector<std::string>& settings = {})
    {
        node.make_local_node(three_languages);
        std::vector<std::string> config = {std::string("BBSDir ") + NodeDir::dos_node};
        if (GetParam() == PortWay::uart) config.push_back("NoFossil");
        config.insert(config.end(), settings.begin(), settings.end());
        node.set_config(config);
        node.set_node_file("DOOR.SYS", door_sys(52, "jane caller", "COM1:", "38400"));
        node.set_node_file("VESKMENU.ASC", numbered_lines(100000, 81));
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        caller.fd = pair[1];
        fcntl(pair[1], F_SETFD, FD_CLOEXEC);
        DoorOptions options = DoorOptions::for_node(node);
        options.env.push_back("DOOR_LINE=fd:" + std::to_string(pair[0]));
        use_console(options, console);
        const bool started = door.start(options);
        close(pair[0]);
        ASSERT_TRUE(started);
        // The first page's prompt, then non-stop: the rest fills the line.
        ASSERT_TRUE(caller.read_until(door, "Continue? [Y/n/=]")) << caller.got;
        caller.send("=");
        ASSERT_TRUE(door.wait_until_waiting());
    }
    // The exit status. The deadline is generous but far short of the five
    // minutes a wait on the caller's stall limit would take; how long the
    // end's drains take is timed on the fake clock by the exit's tests.
    int wait_exit() { return door.wait_exit(120000); }
    std::string written() { return node.read_file("NODE1/DOOR.SYS"); }
    // Whether the drop file is written back (the name in capitals) by the
    // deadline; its rename into place wakes the wait.
    bool wait_written_back(int timeout_ms)
    {
        return wait_for_file_that(node.path("NODE1/DOOR.SYS"),
                                  [&] { return line_of(written(), 10) == "JANE CALLER"; }, timeout_ms);
    }

    ConsolePty console;
    NodeDir node;
    CallerEnd caller;
    DoorProcess door;
};

TEST_P(StalledCaller, StopSignalEndsTheSession)
{
    ASSERT_NO_FATAL_FAILURE(start());
    kill(door.pid(), SIGTERM);
    EXPECT_EQ(wait_exit(), 1);
    EXPECT_EQ(line_of(written(), 10), "JANE CALLER");
}

TEST_P(StalledCaller, SysopDropToTheBbsEndsTheSession)
{
    ASSERT_NO_FATAL_FAILURE(start());
    console.type("\x1b" "d");  // Alt-D
    EXPECT_EQ(wait_exit(), 5);
    EXPECT_EQ(line_of(written(), 10), "JANE CALLER");
}

// The kernel's own messages wait for room only a moment, so its duties go
// on: the inactivity end comes on time, with the minutes left written back.
// The door's own clock says it was on time: 45 minutes left means the
// session was shorter than a minute (the timeout is 20 seconds).
TEST_P(StalledCaller, InactivityEndsTheSessionOnTime)
{
    ASSERT_NO_FATAL_FAILURE(start({"InactivityTimeout 20"}));
    EXPECT_EQ(wait_exit(), 4);
    EXPECT_EQ(line_of(written(), 10), "JANE CALLER");
    EXPECT_EQ(line_of(written(), 19), "45");
}

// The sysop's hang-up once the inactivity warning has been given (the
// kernel's message to a caller who takes nothing) acts at once: before the
// inactivity end that the door's clock has due five seconds after the
// warning, so the session ends as the sysop's hang-up (2), not as
// inactivity (4).
TEST_P(StalledCaller, SysopHangUpActsAtOnceAfterTheWarning)
{
    ASSERT_NO_FATAL_FAILURE(start({"InactivityTimeout 12"}));
    ASSERT_TRUE(door.wait_for_screen_text("WARNING: Inactivity timeout", 30000))
        << door.last_dump().text();
    console.type("\x1b" "h");  // Alt-H
    EXPECT_TRUE(wait_written_back(30000));
    EXPECT_EQ(wait_exit(), 2);
}

INSTANTIATE_TEST_SUITE_P(Door, StalledCaller, ::testing::Values(PortWay::fossil, PortWay::uart),
                         [](const auto& info) { return port_way_name(info.param); });

}  // namespace
