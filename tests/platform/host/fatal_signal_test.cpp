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

}  // namespace
