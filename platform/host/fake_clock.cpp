// The clock of the tests: it looks at descriptors for real but lets time
// pass only as told.
#include "platform/host/fake_clock.h"

#include <poll.h>

#include <cerrno>

namespace vesk {

void FakeClock::wait_events(const int* fds, int count, short events, int, int timeout_ms,
                            short* revents)
{
    Clock::wait_events(fds, count, events, -1, 0, revents);
    for (int i = 0; i < count; ++i)
        if (revents[i] & ~POLLNVAL) return;
    wait_readable(fds, count, timeout_ms);
}

bool FakeClock::wait_events_masked(const int* fds, const short* events, int count, int timeout_ms,
                                   const sigset_t& mask, short* revents)
{
    if (timeout_ms < 0) return Clock::wait_events_masked(fds, events, count, -1, mask, revents);
    errno = 0;
    const bool looked = Clock::wait_events_masked(fds, events, count, 0, mask, revents);
    if (errno == EINTR) return true;  // a signal ended the wait
    for (int i = 0; i < count; ++i)
        if (revents[i] & ~POLLNVAL) return looked;
    advance_ms(timeout_ms);
    return looked;
}

}  // namespace vesk
