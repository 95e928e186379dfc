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

std::vector<const IdleDevice*>& devices()
{
    static std::vector<const IdleDevice*> list;
    return list;
}

bool serve_devices()
{
    bool moved = false;
    for (const IdleDevice* d : devices())
        if (d->service()) moved = true;
    return moved;
}

}  // namespace

void idle_add_device(const IdleDevice* device)
{
    auto& list = devices();
    if (device && std::find(list.begin(), list.end(), device) == list.end()) list.push_back(device);
}

void idle_remove_device(const IdleDevice* device)
{
    auto& list = devices();
    list.erase(std::remove(list.begin(), list.end(), device), list.end());
}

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
    if (serve_devices()) return;
    int write_fd = -1;
    for (const IdleDevice* d : devices())
        if (int fd = d->write_fd(); fd >= 0) write_fd = fd;
    auto& fds = sources();
    clock_instance().wait_ready(fds.data(), static_cast<int>(fds.size()), write_fd, one_tick_ms);
    serve_devices();
}
