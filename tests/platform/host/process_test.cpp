// Process services: the exchangeable end of the program, messages on
// standard output (and standard error when standard output is the line),
// and the host's child runner with real children.
#include "platform/host/process.h"

#include "platform/host/clock.h"
#include "platform/host/fake_clock.h"
#include "platform/host/fatal_signal.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace vesk;

namespace {

struct Exited {
    int status;
};

void throw_exit(int status) { throw Exited{status}; }

TEST(Process, ExitGoesThroughTheInstalledHandler)
{
    host_set_exit_handler(throw_exit);
    try {
        host_exit(3);
        FAIL() << "host_exit returned";
    } catch (const Exited& e) {
        EXPECT_EQ(e.status, 3);
    }
    host_set_exit_handler(nullptr);
}

// Without the sysop's console on standard output, a message there might be
// seen by the caller alone (or by nobody): it goes to standard error too.
TEST(Process, PrintCopiesToStandardErrorWhenStdoutIsNotTheConsole)
{
    for (bool is_line : {false, true}) {
        host_set_stdout_is_line(is_line);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        host_print("Unable to open: X\n");
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, "Unable to open: X\n");
        EXPECT_EQ(err, "Unable to open: X\n");
    }
    host_set_stdout_is_line(false);
}

TEST(Process, GetenvGivesNullForUnset)
{
    setenv("VESK_TEST_VALUE", "7", 1);
    EXPECT_STREQ(host_getenv("VESK_TEST_VALUE"), "7");
    unsetenv("VESK_TEST_VALUE");
    EXPECT_EQ(host_getenv("VESK_TEST_VALUE"), nullptr);
}

int run_shell(const char* script, const char* const* environment = nullptr, int terminal = -1,
              int* error = nullptr)
{
    const char* const arguments[] = {"sh", "-c", script, nullptr};
    int ignored = 0;
    return host_run_child({"/bin/sh", arguments, environment, terminal}, error ? error : &ignored);
}

TEST(ChildRunner, ReturnCodeSaysHowTheChildEnded)
{
    struct Case {
        const char* script;
        int result;
    };
    for (const Case& c : {Case{"exit 0", 0}, Case{"exit 3", 3}, Case{"exit 255", 255},
                          Case{"kill -KILL $$", 0x100 | SIGKILL}, Case{"kill -INT $$", 0x100 | SIGINT}}) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run_shell(c.script), c.result);
    }
}

TEST(ChildRunner, ChildThatCannotStartGivesTheReason)
{
    const char* const arguments[] = {"x", nullptr};
    int error = 0;
    EXPECT_EQ(host_run_child({"/nonexistent/vesk-child", arguments, nullptr, -1}, &error), -1);
    EXPECT_EQ(error, ENOENT);
    char name[] = "/tmp/vesk-child-XXXXXX";  // a file that may not be run
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    error = 0;
    EXPECT_EQ(host_run_child({name, arguments, nullptr, -1}, &error), -1);
    EXPECT_EQ(error, EACCES);
    unlink(name);
}

int interrupts_seen = 0;

TEST(ChildRunner, DoorIgnoresInterruptAndQuitWhileTheChildRuns)
{
    struct sigaction counting {}, before_int {}, before_quit {}, after {};
    counting.sa_handler = [](int) { ++interrupts_seen; };
    sigemptyset(&counting.sa_mask);
    sigaction(SIGINT, &counting, &before_int);
    sigaction(SIGQUIT, &counting, &before_quit);
    interrupts_seen = 0;
    EXPECT_EQ(run_shell("kill -INT $PPID; kill -QUIT $PPID; exit 4"), 4);
    EXPECT_EQ(interrupts_seen, 0);
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, counting.sa_handler);  // put back after the child
    raise(SIGINT);
    EXPECT_EQ(interrupts_seen, 1);
    sigaction(SIGINT, &before_int, nullptr);
    sigaction(SIGQUIT, &before_quit, nullptr);
}

// A SIGTERM to the door while a child runs ends the child (its SIGHUP comes
// first) and the wait, and stays asked for; the child ran in a process group
// of its own.
TEST(ChildRunner, SigtermToTheDoorEndsTheChild)
{
    const std::string ours = std::to_string(getpgrp());
    const std::string script =
        "set -- $(cat /proc/$$/stat); test \"$5\" != " + ours + " || exit 9; kill -TERM $PPID; exec sleep 30";
    fatal_signal_clear();
    EXPECT_EQ(run_shell(script.c_str()), 0x100 | SIGHUP);
    EXPECT_TRUE(fatal_signal_pending());
    fatal_signal_clear();
}

// The steps that end a child timed on the fake clock: SIGHUP at once,
// SIGTERM a second later, SIGKILL three seconds after that, for a child that
// ignores the signals before them. The child ignores them before it sends
// the door its SIGTERM, so the steps always meet them ignored.
TEST(ChildRunner, StepsThatEndAChildFollowTheClock)
{
    struct Case {
        const char* ignored;
        int result;
        int64_t least_ms, most_ms;  // fake time from the start to the end
    };
    for (const Case& c : {Case{"", 0x100 | SIGHUP, 0, 4000}, Case{"HUP", 0x100 | SIGTERM, 1000, 4000},
                          Case{"HUP TERM", 0x100 | SIGKILL, 4000, 4000}}) {
        SCOPED_TRACE(c.ignored);
        const std::string script =
            (*c.ignored ? std::string("trap '' ") + c.ignored + "; " : std::string()) + "kill -TERM $PPID; exec sleep 30";
        FakeClock clock;
        clock_install(&clock);
        const int64_t start = clock.steady_ms();
        fatal_signal_clear();
        EXPECT_EQ(run_shell(script.c_str()), c.result);
        const int64_t took = clock.steady_ms() - start;
        clock_install(nullptr);
        EXPECT_GE(took, c.least_ms);
        EXPECT_LE(took, c.most_ms);
        EXPECT_TRUE(fatal_signal_pending());
        fatal_signal_clear();
    }
}

TEST(ChildRunner, EnvironmentListIsTheChildsWhole)
{
    const char* const environment[] = {"VESK_CHILD=5", nullptr};
    EXPECT_EQ(run_shell("test \"$VESK_CHILD\" = 5 && test -z \"$HOME\"", environment), 0);
    setenv("VESK_CHILD", "door", 1);
    EXPECT_EQ(run_shell("test \"$VESK_CHILD\" = door"), 0);  // without one, the door's
    unsetenv("VESK_CHILD");
}

TEST(ChildRunner, ChildHasTheTerminalAndItsModesComeBack)
{
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios door_mode{};
    tcgetattr(slave, &door_mode);
    cfmakeraw(&door_mode);
    tcsetattr(slave, TCSANOW, &door_mode);

    for (const char* script : {"stty sane; stty -opost; echo on-terminal", "stty cooked; kill -KILL $$"}) {
        SCOPED_TRACE(script);
        run_shell(script, nullptr, slave);
        termios after{};
        tcgetattr(slave, &after);
        EXPECT_EQ(after.c_lflag, door_mode.c_lflag);
        EXPECT_EQ(after.c_iflag, door_mode.c_iflag);
        EXPECT_EQ(after.c_oflag, door_mode.c_oflag);
    }
    char buffer[256] = {};
    ssize_t n = read(master, buffer, sizeof buffer - 1);
    ASSERT_GT(n, 0);
    EXPECT_NE(std::string(buffer, size_t(n)).find("on-terminal"), std::string::npos);
    close(slave);
    close(master);
}

}  // namespace
