// Releasing the time slice: present the local screen, serve a screen dump,
// take in what the console has typed, then block until the console or the
// line has input, for at most one timer tick.
#include "platform/idle.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen_dump.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int one_tick_ms = 55;

std::vector<int>& sources()
{
    static std::vector<int> fds;
    return fds;
}

}  // namespace

void idle_add_source(int fd)
{
    auto& fds = sources();
    if (fd >= 0 && std::find(fds.begin(), fds.end(), fd) == fds.end()) fds.push_back(fd);
}

void idle_remove_source(int fd)
{
    auto& fds = sources();
    fds.erase(std::remove(fds.begin(), fds.end(), fd), fds.end());
}

void idle_wait()
{
    console_present();
    screen_dump_service();
    // Keys that have just arrived end this wait at once. Taking them into
    // the key queue also keeps a waiting loop that does not read keys (a
    // nested kernel run) from waking again and again on the same bytes.
    if (keyboard_poll()) return;
    auto& fds = sources();
    clock_instance().wait_readable(fds.data(), static_cast<int>(fds.size()), one_tick_ms);
}
