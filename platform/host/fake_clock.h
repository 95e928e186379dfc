// The clock of the tests (internal: not installed with the public headers).
#pragma once

#include <cstdint>

#include "platform/host/clock.h"

namespace vesk {

// A clock that only moves when told to; delays and waits advance it. Its
// steady time starts equal to its local time and moves with it, except when
// the local clock alone is stepped.
class FakeClock : public Clock {
public:
    explicit FakeClock(int64_t local_seconds = 1767225600 /* 2026-01-01 00:00 */)
        : now_ms_(local_seconds * 1000), steady_ms_(local_seconds * 1000) {}
    int64_t local_ms() override { return now_ms_; }
    int64_t steady_ms() override { return steady_ms_; }
    void delay_ms(uint32_t ms) override { advance_ms(ms); }
    void wait_readable(const int*, int, int timeout_ms) override
    {
        if (timeout_ms > 0) advance_ms(timeout_ms);
    }
    void wait_writable(int, int timeout_ms) override
    {
        if (timeout_ms > 0) advance_ms(timeout_ms);
    }
    // Looks at the descriptors without waiting; only when none has input
    // does the time pass (through wait_readable).
    void wait_events(const int* fds, int count, short events, int write_fd, int timeout_ms,
                     short* revents) override;
    // Looks at the descriptors without waiting, with the mask in place (a
    // signal it lets through is taken and ends the wait); only when neither
    // comes does the time pass. A wait without end lets no time pass: it waits for
    // real until an event or a signal ends it.
    bool wait_events_masked(const int* fds, const short* events, int count, int timeout_ms,
                            const sigset_t& mask, short* revents) override;
    // Local time becomes s; steady time moves as far when that is forward
    // (setting the clock back is a step of the local clock alone).
    void set_seconds(int64_t s)
    {
        if (s * 1000 > now_ms_) steady_ms_ += s * 1000 - now_ms_;
        now_ms_ = s * 1000;
    }
    void advance_seconds(int64_t s) { advance_ms(s * 1000); }
    void advance_ms(int64_t ms)
    {
        now_ms_ += ms;
        steady_ms_ += ms;
    }
    // Moves the local clock alone, as summer time or a sysop setting the
    // clock does.
    void step_local_seconds(int64_t s) { now_ms_ += s * 1000; }

private:
    int64_t now_ms_;
    int64_t steady_ms_;
};

}  // namespace vesk
