// The caller's line over a socket pair, a TCP connection and a
// pseudo-terminal: bytes both ways, carrier as "the peer has not closed",
// DTR drop, telnet, raw mode set and put back, input purge, bad settings.
#include "platform/host/fake_clock.h"
#include "platform/host/line.h"

#include "platform/host/clock.h"
#include "platform/host/idle.h"
#include "platform/host/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vesk;

namespace {

using namespace std::string_literals;

constexpr int event_timeout_ms = 5000;  // only reached when the event never comes

class LineTest : public testing::Test {
protected:
    void SetUp() override
    {
        clock_install(&fake_);
        const char* saved = std::getenv("DOOR_LINE");
        had_setting_ = saved != nullptr;
        if (saved) saved_setting_ = saved;
    }
    void TearDown() override
    {
        line_close();
        host_set_stdout_is_line(false);
        if (had_setting_)
            setenv("DOOR_LINE", saved_setting_.c_str(), 1);
        else
            unsetenv("DOOR_LINE");
        for (int fd : {peer_, ours_})
            if (fd >= 0) close(fd);
        clock_install(nullptr);
    }

    void open_line(const std::string& setting)
    {
        setenv("DOOR_LINE", setting.c_str(), 1);
        ASSERT_TRUE(line_open()) << setting;
    }

    // A connected socket pair: ours_ for the line, peer_ for the caller.
    void make_socket_pair()
    {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        ours_ = sv[0];
        peer_ = sv[1];
    }

    // A TCP connection over the loopback interface.
    void make_tcp_pair()
    {
        int listener = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
        ASSERT_EQ(listen(listener, 1), 0);
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
        peer_ = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(connect(peer_, reinterpret_cast<sockaddr*>(&address), size), 0);
        ours_ = accept(listener, nullptr, nullptr);
        close(listener);
        ASSERT_GE(ours_, 0);
    }

    // A pseudo-terminal: peer_ is its master, ours_ the terminal itself.
    std::string make_pty()
    {
        char name[64] = {};
        EXPECT_EQ(openpty(&peer_, &ours_, name, nullptr, nullptr), 0);
        return name;
    }

    static bool readable(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, event_timeout_ms) == 1;
    }

    // What the peer has received (waits for the first byte, then takes what
    // is there).
    std::string peer_receives(size_t at_least)
    {
        std::string got;
        while (got.size() < at_least && readable(peer_)) {
            char buffer[256];
            ssize_t n = read(peer_, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, size_t(n));
        }
        return got;
    }

    void peer_sends(const std::string& bytes)
    {
        ASSERT_EQ(write(peer_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    // The door waits: the idle wait sees what has arrived on the line (the
    // line itself looks again only a tick after its last look).
    static void door_waits(int fd)
    {
        if (fd >= 0) readable(fd);
        idle_wait();
    }

    // What the line gives once its descriptor has input.
    static std::string line_takes()
    {
        std::string got;
        door_waits(line_input_fd());
        uint8_t buffer[256];
        for (size_t n; (n = line_read(buffer, sizeof buffer)) > 0;)
            got.append(reinterpret_cast<char*>(buffer), n);
        return got;
    }

    static void line_sends(const std::string& bytes)
    {
        line_write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

    FakeClock fake_;
    int peer_ = -1;
    int ours_ = -1;

private:
    bool had_setting_ = false;
    std::string saved_setting_;
};

TEST_F(LineTest, SocketCarriesBytesBothWaysUntilThePeerCloses)
{
    make_socket_pair();
    open_line("fd:" + std::to_string(ours_));
    EXPECT_TRUE(line_carrier());
    line_sends("hello\xFF\r\n");
    EXPECT_EQ(peer_receives(8), "hello\xFF\r\n");  // no translation, no escape

    peer_sends("ab");
    close(peer_);
    peer_ = -1;
    // Bytes sent before the close are still read; then the carrier is gone.
    door_waits(ours_);
    EXPECT_TRUE(line_carrier());
    EXPECT_EQ(line_takes(), "ab");
    EXPECT_FALSE(line_carrier());
    EXPECT_EQ(line_input_fd(), -1);
}

TEST_F(LineTest, ATcpPeerThatClosesIsCarrierLoss)
{
    make_tcp_pair();
    open_line("fd:" + std::to_string(ours_));
    EXPECT_TRUE(line_carrier());
    close(peer_);
    peer_ = -1;
    door_waits(ours_);  // the end of the stream has arrived
    EXPECT_FALSE(line_carrier());
}

TEST_F(LineTest, DroppingDtrOnASocketEndsTheConnection)
{
    make_socket_pair();
    open_line("fd:" + std::to_string(ours_));
    line_set_dtr(true);
    EXPECT_TRUE(line_carrier());
    line_set_dtr(false);
    EXPECT_FALSE(line_carrier());
    char c;
    ASSERT_TRUE(readable(peer_));
    EXPECT_EQ(read(peer_, &c, 1), 0);  // the caller sees the end of the stream
    line_set_dtr(true);
    EXPECT_FALSE(line_carrier());
}

TEST_F(LineTest, TelnetNegotiatesFiltersAndEscapes)
{
    setenv("DOOR_CHARSET", "cp437", 1);
    make_socket_pair();
    open_line("telnet:" + std::to_string(ours_));
    unsetenv("DOOR_CHARSET");
    EXPECT_EQ(peer_receives(15),
              "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFB\x00\xFF\xFD\x00"s);
    peer_sends("\xFF\xFD\x18x\xFF\xFFy");  // DO TTYPE, x, an escaped 0xFF, y
    EXPECT_EQ(line_takes(), "x\xFFy");
    EXPECT_EQ(peer_receives(3), "\xFF\xFC\x18");  // WONT TTYPE
    line_sends("\xFF");
    EXPECT_EQ(peer_receives(2), "\xFF\xFF");
}

// A UTF-8 caller on telnet: code page 437 goes out as UTF-8, with telnet's
// rules on the translated bytes; the caller's UTF-8 comes back as code page
// 437, split over reads or not.
TEST_F(LineTest, Utf8CallerOnTelnet)
{
    setenv("DOOR_CHARSET", "utf8", 1);
    make_socket_pair();
    open_line("telnet:" + std::to_string(ours_));
    unsetenv("DOOR_CHARSET");
    EXPECT_TRUE(line_utf8());
    peer_receives(15);  // the opening negotiation
    line_sends("\xC4\x87\xFF\r\n");
    EXPECT_EQ(peer_receives(9), "\u2500\u00e7\u00a0\r\n");
    peer_sends("Fran\xC3");
    EXPECT_EQ(line_takes(), "Fran");
    peer_sends("\xA7" "ais\xFF\xFB\x1F\u20ac!");  // the rest, WILL NAWS, a euro sign
    EXPECT_EQ(line_takes(), "\x87" "ais!");
    EXPECT_EQ(peer_receives(3), "\xFF\xFE\x1F");
}

// DOOR_CHARSET in any case, UTF-8 also in its usual spelling. Unset, a
// telnet line asks the client for its terminal type (a client that does not
// answer gets code page 437); any other line is code page 437.
TEST_F(LineTest, CharsetSettingAndItsDefault)
{
    struct Case {
        const char* value;  // null: unset
        bool telnet;
        bool utf8;
        bool asks_terminal_type;
    } cases[] = {
        {"UTF-8", false, true, false}, {"Utf8", false, true, false}, {"utf-8", true, true, false},
        {"CP437", true, false, false}, {"AUTO", false, false, false}, {nullptr, false, false, false},
        {nullptr, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value ? c.value : "unset") + (c.telnet ? " telnet" : " fd"));
        if (c.value)
            setenv("DOOR_CHARSET", c.value, 1);
        else
            unsetenv("DOOR_CHARSET");
        make_socket_pair();
        open_line((c.telnet ? "telnet:" : "fd:") + std::to_string(ours_));
        unsetenv("DOOR_CHARSET");
        EXPECT_EQ(line_utf8(), c.utf8);
        if (c.telnet) {
            const std::string opening = peer_receives(c.asks_terminal_type ? 18 : 15);
            EXPECT_EQ(opening.size() == 18 && opening.substr(15) == "\xFF\xFD\x18", c.asks_terminal_type);
        }
        line_close();
        for (int* fd : {&ours_, &peer_}) {
            close(*fd);
            *fd = -1;
        }
    }
}

TEST_F(LineTest, PurgingInputDropsWhatHasArrived)
{
    make_socket_pair();
    open_line("fd:" + std::to_string(ours_));
    peer_sends("typed ahead");
    ASSERT_TRUE(readable(ours_));
    line_purge_input();
    EXPECT_FALSE(line_input_waiting());
    peer_sends("new");
    EXPECT_EQ(line_takes(), "new");
}

// A write larger than the terminal holds reaches a slow caller whole, in
// order, while the descriptor shared with the BBS keeps blocking.
TEST_F(LineTest, ALongWriteToAFullTerminalArrivesWholeAndTheSharedDescriptorStaysBlocking)
{
    clock_install(nullptr);  // waiting for room waits on the terminal itself
    make_pty();
    open_line("fd:" + std::to_string(ours_));
    std::string bytes(256 * 1024, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + i % 26);
    std::string got;
    std::thread caller([&] {
        while (got.size() < bytes.size() && readable(peer_)) {
            char buffer[1000];  // a caller who takes little at a time
            ssize_t n = read(peer_, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, size_t(n));
        }
    });
    line_sends(bytes);
    caller.join();
    EXPECT_TRUE(got == bytes) << got.size() << " bytes arrived";
    EXPECT_TRUE(line_carrier());
    EXPECT_EQ(fcntl(ours_, F_GETFL) & O_NONBLOCK, 0);
    clock_install(&fake_);
}

TEST_F(LineTest, ATerminalIsRawForTheSessionAndPutBackAfter)
{
    struct Case {
        const char* name;
        bool on_stdin;  // the terminal is standard input
    } cases[] = {{"device", false}, {"fd", false}, {"stdio", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string device = make_pty();
        termios before{};
        ASSERT_EQ(tcgetattr(ours_, &before), 0);
        ASSERT_TRUE(before.c_lflag & ICANON);
        int saved_stdin = -1;
        if (c.on_stdin) {
            saved_stdin = dup(0);
            ASSERT_EQ(dup2(ours_, 0), 0);
            unsetenv("DOOR_LINE");
            ASSERT_TRUE(line_open());
        } else {
            open_line(std::string(c.name) == "device" ? device : "fd:" + std::to_string(ours_));
        }

        termios during{};
        ASSERT_EQ(tcgetattr(ours_, &during), 0);
        EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG));
        EXPECT_FALSE(during.c_oflag & OPOST);
        EXPECT_FALSE(during.c_iflag & (ICRNL | IXON));
        EXPECT_EQ(during.c_cflag & (CSIZE | PARENB), tcflag_t(CS8));

        if (!c.on_stdin) {
            // No line editing and no echo: bytes arrive as typed.
            peer_sends("ab\r");
            EXPECT_EQ(line_takes(), "ab\r");
            line_sends("x\n");
            EXPECT_EQ(peer_receives(2), "x\n");
        }

        line_close();
        termios after{};
        ASSERT_EQ(tcgetattr(ours_, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        if (c.on_stdin) {
            dup2(saved_stdin, 0);
            close(saved_stdin);
        }
        close(peer_);
        close(ours_);
        peer_ = ours_ = -1;
    }
}

TEST_F(LineTest, APseudoTerminalWhoseOtherSideClosesLosesCarrier)
{
    std::string device = make_pty();
    open_line(device);
    EXPECT_TRUE(line_carrier());
    line_set_dtr(true);  // no modem lines: raising DTR changes nothing
    EXPECT_TRUE(line_carrier());
    close(peer_);
    peer_ = -1;
    door_waits(ours_);
    EXPECT_FALSE(line_carrier());
}

TEST_F(LineTest, BadSettingsOpenNothing)
{
    char file[] = "/tmp/vesk-line-XXXXXX";
    int plain = mkstemp(file);
    ASSERT_GE(plain, 0);
    const char* settings[] = {"fd:", "fd:x", "fd:-1", "fd:1000000", "telnet:999",
                              "/no/such/device", file};
    for (const char* setting : settings) {
        setenv("DOOR_LINE", setting, 1);
        EXPECT_FALSE(line_open()) << setting;
        EXPECT_FALSE(line_is_open()) << setting;
        EXPECT_FALSE(line_carrier()) << setting;
    }
    close(plain);
    unlink(file);
}

}  // namespace

namespace {

// What goes out as the line drops or closes waits only three seconds for a
// caller who takes no byte: the caller then counts as gone, so the end of a
// session does not wait on a line that never drains.
TEST_F(LineTest, ACallerWhoNeverReadsIsGivenUpAtTheEndAfterThreeSeconds)
{
    make_socket_pair();
    int small = 4096;
    setsockopt(ours_, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    open_line("fd:" + std::to_string(ours_));
    const std::string bytes(1 << 20, 'x');
    int64_t start = clock_seconds();
    line_write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_GE(clock_seconds() - start, 3);
    EXPECT_LT(clock_seconds() - start, 5);
    EXPECT_FALSE(line_carrier());
}

// Writes that never wait give such a caller up after five minutes, and
// until then take nothing they cannot send.
TEST_F(LineTest, WritesWithoutWaitingGiveUpAStalledCallerToo)
{
    make_socket_pair();
    int small = 4096;
    setsockopt(ours_, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    open_line("fd:" + std::to_string(ours_));
    const std::string bytes(4096, 'x');
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t taken = 0;
    while (line_write_some(data, bytes.size()) > 0) taken += bytes.size();
    EXPECT_GT(taken, 0u);
    fake_.advance_seconds(299);
    EXPECT_EQ(line_write_some(data, bytes.size()), 0u);
    EXPECT_TRUE(line_carrier());
    fake_.advance_seconds(1);
    EXPECT_EQ(line_write_some(data, bytes.size()), bytes.size());  // gone: taken and lost
    EXPECT_FALSE(line_carrier());
}

// Killed while the terminal is raw, the door puts the terminal back.
TEST_F(LineTest, ATerminalIsPutBackWhenTheDoorIsKilled)
{
    std::string device = make_pty();
    termios before{};
    ASSERT_EQ(tcgetattr(ours_, &before), 0);
    pid_t child = fork();
    if (child == 0) {
        setenv("DOOR_LINE", device.c_str(), 1);
        if (!line_open()) _exit(1);
        raise(SIGTERM);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    termios after{};
    ASSERT_EQ(tcgetattr(ours_, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}

}  // namespace

namespace {

// Records the descriptors an idle wait watches.
class WatchingClock : public FakeClock {
public:
    std::vector<int> watched;
    void wait_readable(const int* fds, int count, int timeout_ms) override
    {
        watched.assign(fds, fds + count);
        FakeClock::wait_readable(fds, count, timeout_ms);
    }
};

// The line wakes the idle wait while the caller is there; after a hang-up
// its descriptor would wake it at once for ever, so it is no longer watched.
TEST_F(LineTest, AHungUpLineNoLongerWakesTheIdleWait)
{
    WatchingClock watching;
    clock_install(&watching);
    make_socket_pair();
    open_line("fd:" + std::to_string(ours_));
    idle_wait();
    EXPECT_NE(std::find(watching.watched.begin(), watching.watched.end(), ours_), watching.watched.end());
    close(peer_);
    peer_ = -1;
    door_waits(ours_);
    EXPECT_FALSE(line_carrier());
    idle_wait();
    EXPECT_EQ(std::find(watching.watched.begin(), watching.watched.end(), ours_), watching.watched.end());
    line_close();
    clock_install(&fake_);
}

}  // namespace
