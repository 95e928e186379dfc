// The clock: local seconds, BIOS ticks and their midnight wrap, dates, and
// the real clock's local offset.
#include "platform/host/clock.h"
#include "platform/host/fake_clock.h"
#include "tests/platform/host/time_zone.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

using namespace vesk;

namespace {

constexpr int64_t jan_1_2026 = 1767225600;  // a Thursday, 00:00

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override { clock_install(&fake); }
    void TearDown() override { clock_install(nullptr); }
    FakeClock fake;
};

TEST_F(ClockTest, TicksCountFromLocalMidnightAndWrap)
{
    struct Case {
        int64_t ms_after_midnight;
        uint32_t ticks;
    } cases[] = {
        {0, 0},
        {55, 1},               // one tick is about 54.9 ms
        {54, 0},
        {43200000, 786520},    // noon
        {86399999, clock_ticks_per_day - 1},
        {86400000, 0},         // the next midnight
        {86400000 + 1000, 18},
    };
    for (const Case& c : cases) {
        fake.set_seconds(jan_1_2026);
        fake.advance_ms(c.ms_after_midnight);
        EXPECT_EQ(clock_ticks(), c.ticks) << c.ms_after_midnight;
    }
}

TEST_F(ClockTest, SecondsAndDelaysFollowTheInstalledClock)
{
    EXPECT_EQ(clock_seconds(), jan_1_2026);
    clock_delay_ms(1500);
    EXPECT_EQ(clock_seconds(), jan_1_2026 + 1);
    clock_instance().wait_readable(nullptr, 0, 500);
    EXPECT_EQ(clock_seconds(), jan_1_2026 + 2);
    EXPECT_EQ(&clock_instance(), &fake);
}

TEST(ClockDate, BreaksLocalSecondsIntoFields)
{
    struct Case {
        int64_t seconds;
        LocalDate date;
    } cases[] = {
        {jan_1_2026, {2026, 1, 1, 0, 0, 0, 4}},
        {951827696, {2000, 2, 29, 12, 34, 56, 2}},
        {0, {1970, 1, 1, 0, 0, 0, 4}},
    };
    for (const Case& c : cases) {
        LocalDate d = clock_local_date(c.seconds);
        EXPECT_EQ(d.year, c.date.year);
        EXPECT_EQ(d.month, c.date.month);
        EXPECT_EQ(d.day, c.date.day);
        EXPECT_EQ(d.hour, c.date.hour);
        EXPECT_EQ(d.minute, c.date.minute);
        EXPECT_EQ(d.second, c.date.second);
        EXPECT_EQ(d.weekday, c.date.weekday);
    }
}

TEST(RealClock, IsTheWallClockShiftedByTheLocalOffset)
{
    ScopedTimeZone zone("XST-5");  // five hours east of UTC
    clock_install(nullptr);
    time_t before = time(nullptr);
    int64_t local = clock_seconds();
    time_t after = time(nullptr);
    // time() reads the coarse clock, which may lag the precise one by a
    // tick: the precise reading can be one second past the second call.
    EXPECT_GE(local, int64_t(before) + 5 * 3600);
    EXPECT_LE(local, int64_t(after) + 5 * 3600 + 1);
}

TEST_F(ClockTest, SteppingTheLocalClockLeavesSteadyTimeAlone)
{
    int64_t steady = clock_steady_seconds();
    fake.step_local_seconds(3600);
    EXPECT_EQ(clock_seconds(), jan_1_2026 + 3600);
    EXPECT_EQ(clock_steady_seconds(), steady);
    fake.step_local_seconds(-7200);
    clock_delay_ms(2000);
    EXPECT_EQ(clock_seconds(), jan_1_2026 - 3600 + 2);
    EXPECT_EQ(clock_steady_seconds(), steady + 2);
    fake.set_seconds(jan_1_2026 - 86400);  // set back: steady time stays
    EXPECT_EQ(clock_steady_seconds(), steady + 2);
}

// The test setting of the real clock: a file of seconds added to local time,
// read again when it changes; the steady clock does not move with it. The
// setting itself is read when the real clock is installed.
TEST(RealClock, ShiftFileStepsLocalTimeAlone)
{
    clock_install(nullptr);
    std::string path = ::testing::TempDir() + "clock_shift_" + std::to_string(getpid());
    auto write = [&](const char* text) {
        FILE* f = std::fopen((path + ".new").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
        std::rename((path + ".new").c_str(), path.c_str());
    };
    write("3600\n");
    int64_t local = clock_seconds();
    int64_t steady = clock_steady_seconds();
    setenv("DOOR_TEST_CLOCK_SHIFT", path.c_str(), 1);
    EXPECT_NEAR(clock_seconds() - local, 0, 2);
    clock_install(nullptr);
    EXPECT_NEAR(clock_seconds() - local, 3600, 2);
    write("-3600");
    EXPECT_NEAR(clock_seconds() - local, -3600, 2);
    EXPECT_NEAR(clock_steady_seconds() - steady, 0, 2);
    unsetenv("DOOR_TEST_CLOCK_SHIFT");
    clock_install(nullptr);
    EXPECT_NEAR(clock_seconds() - local, 0, 2);
    std::remove(path.c_str());
}

volatile sig_atomic_t signals_taken = 0;

// The masked wait on either clock: a signal held back outside the wait and
// let through by the mask ends it (one that came before it too, so none is
// lost), an event ends it with the descriptor's result, and the fake clock
// lets time pass only when neither comes. The real clock's deadline is
// generous: a wait that missed the signal would show by what it gave.
TEST(MaskedWait, EndsOnASignalTheMaskLetsInOrOnAnEvent)
{
    struct sigaction counting {}, old_action {};
    counting.sa_handler = [](int) { signals_taken = signals_taken + 1; };
    sigemptyset(&counting.sa_mask);
    sigaction(SIGUSR2, &counting, &old_action);
    sigset_t held, old_mask;
    sigemptyset(&held);
    sigaddset(&held, SIGUSR2);
    sigprocmask(SIG_BLOCK, &held, &old_mask);
    sigset_t waiting = old_mask;
    sigdelset(&waiting, SIGUSR2);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);

    FakeClock fake;
    for (Clock* clock : {&clock_instance(), static_cast<Clock*>(&fake)}) {
        SCOPED_TRACE(clock == &fake ? "fake" : "real");
        const int fds[2] = {pipe_fds[0], -1};
        const short events[2] = {POLLIN, POLLIN};
        short revents[2] = {1, 1};
        const int64_t before = fake.steady_ms();
        signals_taken = 0;
        raise(SIGUSR2);  // held back until the wait lets it in
        EXPECT_EQ(signals_taken, 0);
        EXPECT_TRUE(clock->wait_events_masked(fds, events, 2, clock == &fake ? 5000 : 20000, waiting, revents));
        EXPECT_EQ(signals_taken, 1);
        EXPECT_EQ(revents[0], 0);
        EXPECT_EQ(revents[1], 0);
        EXPECT_EQ(fake.steady_ms(), before);

        ASSERT_EQ(write(pipe_fds[1], "x", 1), 1);
        EXPECT_TRUE(clock->wait_events_masked(fds, events, 2, -1, waiting, revents));
        EXPECT_EQ(revents[0], POLLIN);
        EXPECT_EQ(fake.steady_ms(), before);
        char byte;
        ASSERT_EQ(read(pipe_fds[0], &byte, 1), 1);
    }
    const short events[1] = {POLLIN};
    short revents[1] = {1};
    const int64_t before = fake.steady_ms();
    EXPECT_TRUE(fake.wait_events_masked(pipe_fds, events, 1, 3000, old_mask, revents));
    EXPECT_EQ(revents[0], 0);
    EXPECT_EQ(fake.steady_ms() - before, 3000);

    close(pipe_fds[0]);
    close(pipe_fds[1]);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGUSR2, &old_action, nullptr);
}

}  // namespace
