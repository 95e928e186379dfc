// The idle wait: one tick through the clock, serving a screen dump on the way.
#include "platform/idle.h"

#include "platform/clock.h"
#include "platform/screen_dump.h"
#include "platform/video.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records what the idle wait hands to the clock.
class RecordingClock : public FakeClock {
public:
    // Copies the descriptors, replacing those of the wait before, then hands the call on to
    // FakeClock, whose time the tests measure.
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
    idle_add_source(7);
    idle_add_source(9);
    // A source added twice is listed once: the clock sees {7, 9}, and one removal is enough to
    // drop 7.
    idle_add_source(7);
    int64_t before = clock.local_ms();
    idle_wait();
    EXPECT_EQ(clock.local_ms() - before, 55);
    EXPECT_EQ(clock.last_timeout, 55);
    EXPECT_EQ(clock.seen, (std::vector<int>{7, 9}));
    idle_remove_source(7);
    idle_remove_source(9);
    // With no sources left the wait still lasts a full tick: 55 + 55 = 110 ms since the start.
    idle_wait();
    EXPECT_TRUE(clock.seen.empty());
    EXPECT_EQ(clock.local_ms() - before, 110);
    // The clock is a local, so it is uninstalled before it goes out of scope.
    clock_install(nullptr);
}

TEST(IdleWait, ServesAPendingScreenDump)
{
    FakeClock clock;
    clock_install(&clock);
    std::string path = testing::TempDir() + "idle_dump_" + std::to_string(getpid());
    setenv("DOOR_SCREEN_DUMP", path.c_str(), 1);
    screen_dump_install();
    // SIGUSR1 would by default end the process, so the install comes first. raise returns after
    // the handler has run, so the request is there when idle_wait starts.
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
