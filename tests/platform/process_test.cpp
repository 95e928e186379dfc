// Process services: the exchangeable end of the program, messages on
// standard output (and standard error when standard output is the line).
#include "platform/process.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Exercises exit, printing and environment lookup; a thrown Exited carries the status out of
// host_exit to the test, which would otherwise end with the process, and settings changed on the
// way are put back for later tests.
struct Exited {
    int status;
};

void throw_exit(int status) { throw Exited{status}; }

TEST(Process, ExitGoesThroughTheInstalledHandler)
{
    // The handler must not return normally: the throw skips FAIL and lands in the catch.
    host_set_exit_handler(throw_exit);
    try {
        host_exit(3);
        FAIL() << "host_exit returned";
    } catch (const Exited& e) {
        EXPECT_EQ(e.status, 3);
    }
    host_set_exit_handler(nullptr);
}

TEST(Process, PrintCopiesToStandardErrorWhenStdoutIsTheLine)
{
    for (bool is_line : {false, true}) {
        host_set_stdout_is_line(is_line);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        host_print("Unable to open: X\n");
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, "Unable to open: X\n");
        // The copy is an addition: standard output gets the text in both passes.
        EXPECT_EQ(err, is_line ? "Unable to open: X\n" : "");
    }
    host_set_stdout_is_line(false);
}

TEST(Process, GetenvGivesNullForUnset)
{
    // The final 1 overwrites a value already in the environment.
    setenv("VESK_TEST_VALUE", "7", 1);
    EXPECT_STREQ(host_getenv("VESK_TEST_VALUE"), "7");
    unsetenv("VESK_TEST_VALUE");
    EXPECT_EQ(host_getenv("VESK_TEST_VALUE"), nullptr);
}

}  // namespace
