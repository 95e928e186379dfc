// The real clock (wall clock shifted by the local UTC offset, and a steady
// clock beside it) and the process-wide clock that tests replace with a
// FakeClock.
#include "platform/host/clock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace vesk {

namespace {

// For whole-program tests: the setting DOOR_TEST_CLOCK_SHIFT names a file
// holding a signed number of seconds that is added to the local time. The
// setting is read once (again when the real clock is installed anew); the
// file is read again whenever it changes, so a test steps the local clock of
// a running door by writing a new number (the steady clock does not move).
class LocalShift {
public:
    void forget_setting() { setting_read_ = false; }

    int64_t seconds()
    {
        if (!setting_read_) {
            const char* path = std::getenv("DOOR_TEST_CLOCK_SHIFT");
            path_ = path && *path ? path : nullptr;
            seen_ = {};
            shift_ = 0;
            setting_read_ = true;
        }
        if (!path_) return 0;
        struct stat info {};
        if (stat(path_, &info) != 0) return shift_;
        if (info.st_ino == seen_.st_ino && info.st_size == seen_.st_size &&
            info.st_mtim.tv_sec == seen_.st_mtim.tv_sec &&
            info.st_mtim.tv_nsec == seen_.st_mtim.tv_nsec)
            return shift_;
        seen_ = info;
        char text[32] = {};
        int fd = open(path_, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return shift_;
        ssize_t n = read(fd, text, sizeof text - 1);
        close(fd);
        if (n >= 0) shift_ = std::strtoll(text, nullptr, 10);
        return shift_;
    }

private:
    bool setting_read_ = false;
    const char* path_ = nullptr;
    struct stat seen_ {};
    int64_t shift_ = 0;
};

// The local UTC offset, asked of the time zone once a minute: offsets change
// only on a minute's boundary, so the cached one is exact.
class UtcOffset {
public:
    void forget() { known_ = false; }

    int64_t seconds(time_t utc)
    {
        const int64_t minute = utc >= 0 ? utc / 60 : (utc - 59) / 60;
        if (!known_ || minute != minute_) {
            tm local{};
            localtime_r(&utc, &local);
            offset_ = local.tm_gmtoff;
            minute_ = minute;
            known_ = true;
        }
        return offset_;
    }

private:
    bool known_ = false;
    int64_t minute_ = 0;
    int64_t offset_ = 0;
};

class RealClock : public Clock {
public:
    void reset_settings()
    {
        shift_.forget_setting();
        offset_.forget();
    }

    int64_t local_ms() override
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return (int64_t(now.tv_sec) + offset_.seconds(now.tv_sec) + shift_.seconds()) * 1000 +
               now.tv_nsec / 1000000;
    }

    int64_t steady_ms() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

    int64_t steady_coarse_ms() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

    void delay_ms(uint32_t ms) override
    {
        timespec left{time_t(ms / 1000), long(ms % 1000) * 1000000L};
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
        poll(polled, used, timeout_ms < 0 ? 0 : timeout_ms);
    }

    void wait_writable(int fd, int timeout_ms) override
    {
        pollfd polled{fd, POLLOUT, 0};
        poll(&polled, fd >= 0 ? 1 : 0, timeout_ms < 0 ? 0 : timeout_ms);
    }

private:
    LocalShift shift_;
    UtcOffset offset_;
};

RealClock real_clock;
Clock* installed = nullptr;

// Polls the descriptors (negative ones are skipped) and write_fd for room,
// for up to timeout_ms; whether any descriptor had an event.
bool poll_events(const int* fds, int count, short events, int write_fd, int timeout_ms,
                 short* revents)
{
    constexpr int most = 16;
    pollfd polled[most + 1];
    int index[most];
    nfds_t used = 0;
    for (int i = 0; i < count; ++i) {
        revents[i] = 0;
        if (fds[i] >= 0 && used < most) {
            index[used] = i;
            polled[used++] = pollfd{fds[i], events, 0};
        }
    }
    const nfds_t readers = used;
    if (write_fd >= 0) polled[used++] = pollfd{write_fd, POLLOUT, 0};
    int ready = poll(polled, used, timeout_ms < 0 ? 0 : timeout_ms);
    if (ready <= 0) return false;
    bool any = false;
    for (nfds_t k = 0; k < readers; ++k) {
        revents[index[k]] = polled[k].revents;
        if (polled[k].revents & ~POLLNVAL) any = true;
    }
    return any;
}

}  // namespace

void Clock::wait_events(const int* fds, int count, short events, int write_fd, int timeout_ms,
                        short* revents)
{
    poll_events(fds, count, events, write_fd, timeout_ms, revents);
}

bool Clock::wait_events_masked(const int* fds, const short* events, int count, int timeout_ms,
                               const sigset_t& mask, short* revents)
{
    constexpr int most = 16;
    pollfd polled[most];
    const int used = count < most ? count : most;
    for (int i = 0; i < used; ++i) polled[i] = pollfd{fds[i], events[i], 0};
    const timespec timeout{time_t(timeout_ms / 1000), long(timeout_ms % 1000) * 1000000L};
    const int ready = ppoll(polled, nfds_t(used), timeout_ms < 0 ? nullptr : &timeout, &mask);
    for (int i = 0; i < count; ++i) revents[i] = i < used && ready > 0 ? polled[i].revents : 0;
    return ready >= 0 || errno == EINTR;
}

void clock_install(Clock* clock)
{
    installed = clock;
    if (!clock) real_clock.reset_settings();
}

Clock& clock_instance() { return installed ? *installed : real_clock; }

namespace {
int64_t whole_seconds(int64_t ms) { return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000); }
}  // namespace

int64_t clock_seconds() { return whole_seconds(clock_instance().local_ms()); }

int64_t clock_steady_seconds() { return whole_seconds(clock_instance().steady_ms()); }

uint32_t clock_ticks()
{
    constexpr int64_t ms_per_day = 86400000;
    int64_t ms = clock_instance().local_ms() % ms_per_day;
    if (ms < 0) ms += ms_per_day;
    uint32_t ticks = uint32_t(ms * 1193180 / (int64_t(65536) * 1000));
    return ticks < clock_ticks_per_day ? ticks : clock_ticks_per_day - 1;
}

void clock_delay_ms(uint32_t ms) { clock_instance().delay_ms(ms); }

LocalDate clock_local_date(int64_t local_seconds)
{
    time_t t = time_t(local_seconds);
    tm broken{};
    gmtime_r(&t, &broken);
    return LocalDate{broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday, broken.tm_hour,
                     broken.tm_min,         broken.tm_sec,      broken.tm_wday};
}

}  // namespace vesk
