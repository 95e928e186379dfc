// SIGTERM and SIGHUP while a session defers them: the first asks for the
// end, a second ends the process at once.
#include "platform/host/fatal_signal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesk;

namespace {

TEST(FatalSignal, FirstAsksForTheEndAndASecondEndsTheProcess)
{
    for (int first : {SIGHUP, SIGTERM}) {
        for (int second : {SIGHUP, SIGTERM}) {
            pid_t child = fork();
            if (child == 0) {
                fatal_signal_defer();
                raise(first);
                if (!fatal_signal_pending()) _exit(3);
                raise(second);
                _exit(4);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << first << ' ' << second << " status " << status;
            EXPECT_EQ(WTERMSIG(status), second);
        }
    }
}

volatile sig_atomic_t own_handler_ran = 0;
void own_handler(int) { own_handler_ran = 1; }

// A disposition the program had before is left in place: an ignore it was
// started with and a handler of its own.
TEST(FatalSignal, LeavesTheProgramsOwnDispositionsInPlace)
{
    pid_t child = fork();
    if (child == 0) {
        signal(SIGHUP, SIG_IGN);
        signal(SIGTERM, own_handler);
        fatal_signal_defer();
        struct sigaction hup {}, term {};
        sigaction(SIGHUP, nullptr, &hup);
        sigaction(SIGTERM, nullptr, &term);
        if (hup.sa_handler != SIG_IGN || term.sa_handler != own_handler) _exit(3);
        raise(SIGHUP);
        raise(SIGTERM);
        _exit(!fatal_signal_pending() && own_handler_ran ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
