// Releasing the time slice: the console (when one is open) presents the
// local screen and the devices are served, then the wait blocks until the
// console or the line has input, for at most one timer tick (or, when
// nothing is due sooner, up to a second); the console then takes the keys
// that woke the wait into the key queue.
#include "platform/host/idle.h"

#include "platform/host/clock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace vesk {

namespace {

// What a look at a source asks for: input, and the end of a socket's stream
// (hang-up and errors are always reported).
constexpr short looked_for = POLLIN | POLLRDHUP;

struct Source {
    int fd;
    int events;        // what the last wait or look found; -1 unknown
    int64_t seen_ms;   // when
};

std::vector<Source>& sources()
{
    // Never destroyed: sources and devices leave at exit, after static
    // objects may have gone.
    static auto* all = new std::vector<Source>;
    return *all;
}

Source* find(int fd)
{
    for (Source& s : sources())
        if (s.fd == fd) return &s;
    return nullptr;
}

bool fresh(const Source& s, int64_t now)
{
    return s.events >= 0 && now >= s.seen_ms && now - s.seen_ms < clock_tick_ms;
}

const IdleConsole*& console_hooks()
{
    static const IdleConsole* hooks = nullptr;
    return hooks;
}

std::vector<const IdleDevice*>& devices()
{
    static auto* list = new std::vector<const IdleDevice*>;
    return *list;
}

// The last registered first: a device feeds those registered before it (the
// FOSSIL driver and the model PC feed the line, which opens first).
bool serve_devices()
{
    bool moved = false;
    const auto& list = devices();
    for (auto d = list.rbegin(); d != list.rend(); ++d)
        if ((*d)->service()) moved = true;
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

void idle_set_console(const IdleConsole* console) { console_hooks() = console; }

void idle_add_source(int fd)
{
    if (fd >= 0 && !find(fd)) sources().push_back(Source{fd, -1, 0});
}

void idle_remove_source(int fd)
{
    auto& all = sources();
    all.erase(std::remove_if(all.begin(), all.end(), [fd](const Source& s) { return s.fd == fd; }),
              all.end());
}

namespace {

// The wait itself, for at most timeout_ms.
void wait_for(int timeout_ms)
{
    if (const IdleConsole* console = console_hooks()) console->present();
    if (serve_devices()) return;
    int write_fd = -1;
    for (const IdleDevice* d : devices())
        if (int fd = d->write_fd(); fd >= 0) write_fd = fd;
    auto& all = sources();
    constexpr size_t most = 16;
    int fds[most];
    short events[most];
    const size_t count = std::min(all.size(), most);
    for (size_t i = 0; i < count; ++i) fds[i] = all[i].fd;
    clock_instance().wait_events(fds, static_cast<int>(count), looked_for, write_fd, timeout_ms,
                                 events);
    const int64_t now = clock_instance().steady_coarse_ms();
    for (size_t i = 0; i < count; ++i) {
        all[i].events = events[i];
        all[i].seen_ms = now;
    }
    serve_devices();
    if (const IdleConsole* console = console_hooks()) console->take_keys();
}

}  // namespace

void idle_wait() { wait_for(clock_tick_ms); }

void idle_sleep(int ms)
{
    constexpr int longest_ms = 1000;
    const IdleConsole* console = console_hooks();
    const bool key_open = console && console->key_open();
    wait_for(key_open ? std::clamp(ms, 0, clock_tick_ms) : std::clamp(ms, 0, longest_ms));
}

int idle_look(int fd)
{
    Source* s = find(fd);
    const int64_t now = clock_instance().steady_coarse_ms();
    if (s && fresh(*s, now)) return s->events;
    pollfd p{fd, looked_for, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, 0);
    } while (ready < 0 && errno == EINTR);
    const int events = ready > 0 ? p.revents : 0;
    if (s) {
        s->events = events;
        s->seen_ms = now;
    }
    return events;
}

int idle_seen(int fd)
{
    const Source* s = find(fd);
    return s && fresh(*s, clock_instance().steady_coarse_ms()) ? s->events : 0;
}

void idle_forget(int fd)
{
    if (Source* s = find(fd)) s->events = -1;
}

void idle_drained(int fd)
{
    if (Source* s = find(fd)) {
        s->events = 0;
        s->seen_ms = clock_instance().steady_coarse_ms();
    }
}

}  // namespace vesk
