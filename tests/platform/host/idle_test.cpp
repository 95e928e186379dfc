// The idle wait: one tick through the clock, serving a screen dump on the way.
#include "platform/host/fake_clock.h"
#include "platform/host/idle.h"

#include "platform/host/clock.h"
#include "platform/console/screen_dump.h"
#include "platform/pc/video.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;

namespace {

// Records what the idle wait hands to the clock.
class RecordingClock : public FakeClock {
public:
    void wait_readable(const int* fds, int count, int timeout_ms) override
    {
        seen.assign(fds, fds + count);
        last_timeout = timeout_ms;
        FakeClock::wait_readable(fds, count, timeout_ms);
    }
    std::vector<int> seen;
    int last_timeout = -1;
};

TEST(IdleWait, WaitsOneTickOnTheRegisteredSources)
{
    RecordingClock clock;
    clock_install(&clock);
    int a[2], b[2];
    ASSERT_EQ(pipe(a), 0);
    ASSERT_EQ(pipe(b), 0);
    idle_add_source(a[0]);
    idle_add_source(b[0]);
    idle_add_source(a[0]);
    int64_t before = clock.local_ms();
    idle_wait();
    EXPECT_EQ(clock.local_ms() - before, 55);
    EXPECT_EQ(clock.last_timeout, 55);
    EXPECT_EQ(clock.seen, (std::vector<int>{a[0], b[0]}));
    idle_remove_source(a[0]);
    idle_remove_source(b[0]);
    idle_wait();
    EXPECT_TRUE(clock.seen.empty());
    EXPECT_EQ(clock.local_ms() - before, 110);
    for (int fd : {a[0], a[1], b[0], b[1]}) close(fd);
    clock_install(nullptr);
}

// What a wait saw of a source is what a look gives for the rest of the tick;
// a reader that takes bytes makes the next look ask again, unless it took
// less than it asked for: then the source is known empty for the tick, and
// the next wait still wakes on new input.
TEST(IdleWait, WhatTheWaitSawHoldsForATick)
{
    FakeClock clock;
    clock_install(&clock);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    idle_add_source(p[0]);
    ASSERT_EQ(write(p[1], "k", 1), 1);
    int64_t before = clock.steady_ms();
    idle_wait();
    EXPECT_EQ(clock.steady_ms(), before) << "input ends the wait at once";
    EXPECT_TRUE(idle_look(p[0]) & POLLIN);
    char c;
    ASSERT_EQ(read(p[0], &c, 1), 1);
    idle_forget(p[0]);
    EXPECT_EQ(idle_look(p[0]), 0);
    ASSERT_EQ(write(p[1], "x", 1), 1);
    EXPECT_EQ(idle_look(p[0]), 0) << "a look within the tick is not repeated";
    clock.advance_ms(55);
    EXPECT_TRUE(idle_look(p[0]) & POLLIN);
    char buffer[8];
    ASSERT_EQ(read(p[0], buffer, sizeof buffer), 1);
    idle_drained(p[0]);
    ASSERT_EQ(write(p[1], "y", 1), 1);
    EXPECT_EQ(idle_look(p[0]), 0) << "a short read counts as a look";
    before = clock.steady_ms();
    idle_wait();
    EXPECT_EQ(clock.steady_ms(), before) << "input ends the wait at once";
    EXPECT_TRUE(idle_look(p[0]) & POLLIN);
    ASSERT_EQ(read(p[0], &c, 1), 1);
    idle_forget(p[0]);
    close(p[1]);  // the other side hangs up
    idle_wait();
    EXPECT_TRUE(idle_look(p[0]) & POLLHUP);
    idle_remove_source(p[0]);
    close(p[0]);
    clock_install(nullptr);
}

TEST(IdleWait, ServesAPendingScreenDump)
{
    FakeClock clock;
    clock_install(&clock);
    std::string path = testing::TempDir() + "idle_dump_" + std::to_string(getpid());
    setenv("DOOR_SCREEN_DUMP", path.c_str(), 1);
    screen_dump_install();
    raise(SIGUSR1);
    idle_wait();
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, video_page_bytes);
    unlink(path.c_str());
    unsetenv("DOOR_SCREEN_DUMP");
    clock_install(nullptr);
}

}  // namespace
