// The sysop's console of a whole-program test: a pseudo-terminal of its own
// (the door's DOOR_CONSOLE) whose output a thread takes all the time.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "tests/support/door_process.h"

// The sysop's console: a pseudo-terminal of 80 x 25 whose output a thread
// takes all the time, so the door never blocks on it.
class ConsolePty {
public:
    ConsolePty()
    {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        // The door under test inherits neither: what its children hold is its own.
        for (int fd : {master_, slave_}) fcntl(fd, F_SETFD, FD_CLOEXEC);
        int stop[2];
        if (pipe2(stop, O_CLOEXEC) != 0) return;
        stop_end_ = stop[0];
        stop_ = stop[1];
        device_ = ttyname(slave_);
        reader_ = std::thread([this] { drain(); });
    }
    ~ConsolePty()
    {
        hang_up();
        if (slave_ >= 0) close(slave_);
    }
    // Closes the terminal's other end, as a terminal program that goes away:
    // the door's reads of the console then fail (EIO), with no SIGHUP.
    void hang_up()
    {
        if (stop_ >= 0) (void)!write(stop_, "x", 1);
        if (reader_.joinable()) reader_.join();
        for (int* fd : {&master_, &stop_, &stop_end_}) {
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
    }
    const std::string& device() const { return device_; }
    void type(const std::string& bytes) const
    {
        if (write(master_, bytes.data(), bytes.size()) != ssize_t(bytes.size())) ADD_FAILURE() << "console write";
    }
    termios modes() const
    {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

private:
    // Takes the output as it comes until hang_up says stop. The test holds
    // the terminal's own end open, so the output side never closes; were
    // it to fail all the same, only the stop is waited for.
    void drain()
    {
        char buffer[4096];
        bool readable = true;
        for (;;) {
            pollfd p[2] = {{stop_end_, POLLIN, 0}, {readable ? master_ : -1, POLLIN, 0}};
            if (poll(p, 2, -1) < 0) continue;
            if (p[0].revents) return;
            if (!p[1].revents) continue;
            // An end of the output (nothing read) or a failure other than
            // a pause leaves only the stop to wait for.
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) readable = false;
        }
    }

    int master_ = -1, slave_ = -1;
    int stop_ = -1, stop_end_ = -1;  // a byte written to stop_ ends the reader
    std::string device_;
    std::thread reader_;
};

// The door's options with the console on this terminal.
inline void use_console(DoorOptions& options, const ConsolePty& console)
{
    for (std::string& entry : options.env)
        if (entry.rfind("DOOR_CONSOLE=", 0) == 0) entry = "DOOR_CONSOLE=" + console.device();
}
