// The one clock of the process. Every wait of the door goes through it, so a
// test can install a fake clock and advance it instead of sleeping.
#pragma once

#include <signal.h>

#include <cstdint>

namespace vesk {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since 1970 in local time (the wall clock shifted by the
    // local UTC offset), so that midnight follows the local clock.
    virtual int64_t local_ms() = 0;
    // Milliseconds on a steady clock that never jumps (from an arbitrary
    // start): elapsed time, which moving the local clock must not change.
    virtual int64_t steady_ms() = 0;
    // The steady clock read in its coarse grain (a few milliseconds), which
    // costs less: for asking whether a tick has passed, many times a call.
    virtual int64_t steady_coarse_ms() { return steady_ms(); }
    // Waits for the given time.
    virtual void delay_ms(uint32_t ms) = 0;
    // Waits until one of the descriptors is readable or the timeout passes
    // (a negative timeout waits not at all; negative descriptors are skipped).
    virtual void wait_readable(const int* fds, int count, int timeout_ms) = 0;
    // Waits until the descriptor can take bytes or the timeout passes.
    virtual void wait_writable(int fd, int timeout_ms) = 0;
    // Waits until one of the descriptors has one of the poll events asked,
    // write_fd (when not negative) can take bytes, or the timeout passes;
    // gives each descriptor's poll result in revents (0: nothing), so the
    // waiter learns what woke it.
    virtual void wait_events(const int* fds, int count, short events, int write_fd,
                             int timeout_ms, short* revents);
    // Waits until one of the descriptors has one of its own poll events
    // (events[i]), a signal comes, or the timeout passes, with the signal
    // mask in place for the wait alone (as ppoll does): a signal held back
    // outside the wait and let through by the mask ends it, and none is
    // lost between a look at a flag and the wait. A negative timeout waits
    // without end; negative descriptors are skipped. Gives each
    // descriptor's poll result in revents (0: nothing); false when the wait
    // failed for another reason than a signal.
    virtual bool wait_events_masked(const int* fds, const short* events, int count,
                                    int timeout_ms, const sigset_t& mask, short* revents);
};

// Installs a clock for the whole process; nullptr puts the real clock back,
// which reads its settings again.
void clock_install(Clock* clock);
Clock& clock_instance();  // the clock installed now

// Seconds since 1970 in local time (the DOS date and time): dates, file
// times, paging hours.
int64_t clock_seconds();
// Seconds on the steady clock: every elapsed time of a session (inactivity,
// the minute count, pauses, timed waits), which a step of the local clock
// must not move.
int64_t clock_steady_seconds();
// BIOS timer ticks: seconds since local midnight x 1193180 / 65536, about
// 18.2 a second, wrapping to 0 at midnight (1573040 ticks a day).
uint32_t clock_ticks();
constexpr uint32_t clock_ticks_per_day = 1573040;
// One timer tick in whole milliseconds (65536 / 1193180 s is 54.9 ms): the
// grain of the door's waits.
constexpr int clock_tick_ms = 55;
// Waits through the installed clock.
void clock_delay_ms(uint32_t ms);

struct LocalDate {
    int year, month, day;       // month 1 to 12
    int hour, minute, second;
    int weekday;                // 0 = Sunday
};
// Breaks local seconds since 1970 into date and time.
LocalDate clock_local_date(int64_t local_seconds);
inline LocalDate clock_today() { return clock_local_date(clock_seconds()); }

}  // namespace vesk
