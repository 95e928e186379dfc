// The sysop's console of a whole-program test: a pseudo-terminal of its own
// (the door's DOOR_CONSOLE) whose output a thread takes all the time.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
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
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (master_ >= 0) close(master_);
        master_ = -1;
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
    void drain()
    {
        char buffer[4096];
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0 && read(master_, buffer, sizeof buffer) <= 0) {
                pollfd none{-1, 0, 0};
                poll(&none, 0, 20);  // the door has not opened its side yet
            }
        }
    }

    int master_ = -1, slave_ = -1;
    std::string device_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
};

// The door's options with the console on this terminal.
inline void use_console(DoorOptions& options, const ConsolePty& console)
{
    for (std::string& entry : options.env)
        if (entry.rfind("DOOR_CONSOLE=", 0) == 0) entry = "DOOR_CONSOLE=" + console.device();
}
