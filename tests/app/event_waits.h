// Waits of the whole-program tests on what is not the door's terminal: a
// file in a directory (woken by inotify on the directory) and the end of a
// process (its pidfd), each with a deadline.
#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

// Waits until the test holds, looking again whenever something in the
// directory of path is created, written, closed or renamed into it; false
// at the deadline.
inline bool wait_for_file_that(const std::string& path, const std::function<bool()>& test,
                               int timeout_ms = 10000)
{
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) return test();
    const std::string directory = std::filesystem::path(path).parent_path().string();
    inotify_add_watch(watch, directory.empty() ? "." : directory.c_str(),
                      IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool held = false;
    while (!(held = test())) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) > 0) {
            char events[4096];
            while (read(watch, events, sizeof events) > 0) {
            }
        }
    }
    close(watch);
    return held;
}

// Waits until the file exists with something in it.
inline bool wait_for_file(const std::string& path, int timeout_ms = 10000)
{
    return wait_for_file_that(path, [&] {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 && info.st_size > 0;
    }, timeout_ms);
}

// Waits until the process has ended (gone, or a zombie its parent has not
// reaped); false at the deadline.
inline bool wait_gone(pid_t pid, int timeout_ms = 10000)
{
    const int pid_fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pid_fd < 0) return errno == ESRCH;
    pollfd p{pid_fd, POLLIN, 0};
    const bool gone = poll(&p, 1, timeout_ms) > 0;
    close(pid_fd);
    return gone;
}
