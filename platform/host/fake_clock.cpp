// The clock of the tests: it looks at descriptors for real but lets time
// pass only as told.
#include "platform/host/fake_clock.h"

#include <poll.h>

namespace vesk {

void FakeClock::wait_events(const int* fds, int count, short events, int, int timeout_ms,
                            short* revents)
{
    Clock::wait_events(fds, count, events, -1, 0, revents);
    for (int i = 0; i < count; ++i)
        if (revents[i] & ~POLLNVAL) return;
    wait_readable(fds, count, timeout_ms);
}

}  // namespace vesk
