// Terminal modes set by the kernel's own request end as the C library's
// tcsetattr leaves them.
#include "platform/host/terminal_mode.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace vesk;

namespace {

// Opens a pseudo-terminal pair and closes both ends with the object. A failed openpty is recorded,
// but the test goes on with both descriptors at -1.
struct Pty {
    int master = -1, slave = -1;
    Pty() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
    ~Pty()
    {
        close(master);
        close(slave);
    }
};

termios mode_of(int fd)
{
    termios mode{};
    EXPECT_EQ(tcgetattr(fd, &mode), 0);
    return mode;
}

// Compares field by field, since a memcmp over the whole struct would also take in padding bytes.
bool same_mode(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && a.c_line == b.c_line && std::memcmp(a.c_cc, b.c_cc, NCCS) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace

TEST(TerminalMode, EndsAsTheCLibraryLeavesIt)
{
    for (int when : {TCSANOW, TCSADRAIN, TCSAFLUSH}) {
        SCOPED_TRACE(when);
        // Fresh terminals for each action, so that a mode left by an earlier pass cannot hide a
        // call that did nothing.
        Pty ours, theirs;
        termios wanted = mode_of(ours.slave);
        cfmakeraw(&wanted);
        wanted.c_cc[VMIN] = 1;
        wanted.c_cc[VTIME] = 3;
        cfsetospeed(&wanted, B9600);
        cfsetispeed(&wanted, 0);  // the input speed as the output's: a mark of the C library's
        ASSERT_TRUE(terminal_set_mode(ours.slave, when, wanted));
        ASSERT_EQ(tcsetattr(theirs.slave, when, &wanted), 0);
        EXPECT_TRUE(same_mode(mode_of(ours.slave), mode_of(theirs.slave)));
        const termios now = mode_of(ours.slave);
        // Equality alone would also hold if neither call had changed anything.
        EXPECT_EQ(cfgetospeed(&now), speed_t(B9600));
    }
}

TEST(TerminalMode, FlushDropsTheInputNotYetRead)
{
    Pty pty;
    termios raw = mode_of(pty.slave);
    // In canonical mode "xy" without a newline would not make the slave readable, and the poll
    // below would time out.
    cfmakeraw(&raw);
    ASSERT_TRUE(terminal_set_mode(pty.slave, TCSANOW, raw));
    ASSERT_EQ(write(pty.master, "xy", 2), 2);
    pollfd ready{pty.slave, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 10000), 1);  // the bytes have arrived
    ASSERT_TRUE(terminal_set_mode(pty.slave, TCSAFLUSH, raw));
    ready.revents = 0;
    // The mode was already raw, so only the flush can account for the empty input.
    EXPECT_EQ(poll(&ready, 1, 0), 0);
}

TEST(TerminalMode, RefusesWhatTheCLibraryRefuses)
{
    Pty pty;
    const termios mode = mode_of(pty.slave);
    errno = 0;
    // 7 is none of the three actions; errno is cleared first so that a stale value cannot pass.
    EXPECT_FALSE(terminal_set_mode(pty.slave, 7, mode));
    EXPECT_EQ(errno, EINVAL);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    errno = 0;
    // A pipe is an open descriptor but no terminal, hence ENOTTY and not EBADF.
    EXPECT_FALSE(terminal_set_mode(pipe_fds[0], TCSANOW, mode));
    EXPECT_EQ(errno, ENOTTY);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}
