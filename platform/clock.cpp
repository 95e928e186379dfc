// The real clock (wall clock shifted by the local UTC offset) and the
// process-wide clock that tests replace with a FakeClock.
#include "platform/clock.h"

#include <cerrno>
#include <ctime>
#include <poll.h>

namespace {

// Supplies local wall-clock time, delays and descriptor waits through one replaceable Clock. The
// free functions that read time or sleep go through clock_instance(), so an installed clock
// governs them together. Splitting seconds into a date reads no clock.
class RealClock : public Clock {
public:
    int64_t local_ms() override
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        time_t seconds = now.tv_sec;
        tm local{};
        localtime_r(&seconds, &local);
        return (int64_t(now.tv_sec) + local.tm_gmtoff) * 1000 + now.tv_nsec / 1000000;
    }

    void delay_ms(uint32_t ms) override
    {
        timespec left{time_t(ms / 1000), long(ms % 1000) * 1000000L};
        // After a signal nanosleep has left the unslept time in left, so the loop sleeps only the
        // remainder.
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }

    void wait_readable(const int* fds, int count, int timeout_ms) override
    {
        constexpr int most = 16;
        pollfd polled[most];
        nfds_t used = 0;
        for (int i = 0; i < count && used < most; ++i)
            if (fds && fds[i] >= 0) polled[used++] = pollfd{fds[i], POLLIN, 0};
        // A negative timeout becomes 0 because poll would otherwise wait for ever.
        poll(polled, used, timeout_ms < 0 ? 0 : timeout_ms);
    }

    void wait_writable(int fd, int timeout_ms) override
    {
        pollfd polled{fd, POLLOUT, 0};
        poll(&polled, fd >= 0 ? 1 : 0, timeout_ms < 0 ? 0 : timeout_ms);
    }
};

RealClock real_clock;
Clock* installed = nullptr;

}  // namespace

// Keeps only the pointer, so the clock must outlive its use; null brings back the real one.
void clock_install(Clock* clock) { installed = clock; }

Clock& clock_instance() { return installed ? *installed : real_clock; }

int64_t clock_seconds()
{
    int64_t ms = clock_instance().local_ms();
    // Rounds down before 1970 too: -1 ms gives -1, not 0.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

uint32_t clock_ticks()
{
    constexpr int64_t ms_per_day = 86400000;
    int64_t ms = clock_instance().local_ms() % ms_per_day;
    if (ms < 0) ms += ms_per_day;
    // About 18.2 ticks a second: 1000 ms gives 18.
    uint32_t ticks = uint32_t(ms * 1193180 / (int64_t(65536) * 1000));
    return ticks < clock_ticks_per_day ? ticks : clock_ticks_per_day - 1;
}

void clock_delay_ms(uint32_t ms) { clock_instance().delay_ms(ms); }

LocalDate clock_local_date(int64_t local_seconds)
{
    time_t t = time_t(local_seconds);
    tm broken{};
    // The seconds already include the UTC offset; localtime_r would add it twice.
    gmtime_r(&t, &broken);
    return LocalDate{broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday, broken.tm_hour,
                     broken.tm_min,         broken.tm_sec,      broken.tm_wday};
}
