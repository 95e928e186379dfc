// The local screen dumped to a file on SIGUSR1: the handler only raises a
// flag; the door writes the file at its next wait or kernel run.
#include "platform/console/screen_dump.h"

#include "platform/host/idle.h"
#include "platform/pc/video.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace vesk {

namespace {

volatile sig_atomic_t dump_requested = 0;

void on_dump_signal(int) { dump_requested = 1; }

bool write_all(int fd, const uint8_t* data, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Each idle wait serves a dump asked for; it moves nothing the wait waits on.
bool serve_dump()
{
    screen_dump_service();
    return false;
}

int no_write_fd() { return -1; }

const IdleDevice dump_device = {serve_dump, no_write_fd};

}  // namespace

void screen_dump_install()
{
    struct sigaction action {};
    action.sa_handler = on_dump_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
    // A program that started the door with the signal held back still gets
    // its dumps, a request made before this one among them.
    sigset_t dump_signal;
    sigemptyset(&dump_signal);
    sigaddset(&dump_signal, SIGUSR1);
    sigprocmask(SIG_UNBLOCK, &dump_signal, nullptr);
    idle_add_device(&dump_device);
}

bool screen_dump_write(const char* path)
{
    if (!path || !*path) return false;
    std::string temporary = std::string(path) + ".tmp";
    // A fresh file of our own: never write through whatever already has the
    // temporary name (a link planted there, say).
    unlink(temporary.c_str());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool written = write_all(fd, video_memory(), video_page_bytes);
    if (close(fd) != 0) written = false;
    if (written && rename(temporary.c_str(), path) == 0) return true;
    unlink(temporary.c_str());
    return false;
}

void screen_dump_service()
{
    if (!dump_requested) return;
    dump_requested = 0;
    const char* path = std::getenv("DOOR_SCREEN_DUMP");
    if (path && *path) screen_dump_write(path);
}

}  // namespace vesk
