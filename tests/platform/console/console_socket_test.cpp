// The console socket inside the host layer, with a client of the test's
// own: the greeting, the screen's changes and the bell (a caller's page
// rings there), a client that stops reading dropped without holding the
// door, and the end said and the socket removed.
#include "platform/console/console_socket.h"

#include "platform/host/clock.h"
#include "platform/console/console_protocol.h"
#include "platform/host/fake_clock.h"
#include "platform/host/idle.h"
#include "platform/console/keyboard.h"
#include "platform/pc/video.h"

#include <gtest/gtest.h>

#include <cstring>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace vesk;

namespace {

class ConsoleSocket : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vesk-socket-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        path_ = directory_ + "/console.sock";
        setenv("DOOR_CONSOLE_SOCKET", path_.c_str(), 1);
        unsetenv("DOOR_CONSOLE_GROUP");
        clock_install(&clock_);
        video_reset();
        keyboard_clear();
        ASSERT_TRUE(console_socket_open(7, "Jane Caller"));
    }

    void TearDown() override
    {
        console_socket_close();
        for (int fd : clients_) close(fd);
        keyboard_clear();
        clock_install(nullptr);
        unsetenv("DOOR_CONSOLE_SOCKET");
        rmdir(directory_.c_str());
    }

    // A client that has sent its version byte and been taken by the door.
    int attach()
    {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path_.c_str());
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const char version = static_cast<char>(console_protocol_version);
        EXPECT_EQ(write(fd, &version, 1), 1);
        clients_.push_back(fd);
        const int before = console_socket_clients();
        for (int i = 0; i < 100 && console_socket_clients() == before; ++i) idle_wait();
        EXPECT_EQ(console_socket_clients(), before + 1);
        return fd;
    }

    // A message as the test keeps it: the bytes copied out of the stream.
    struct Seen {
        ConsoleMessageType type;
        uint16_t number;
        uint8_t flag;
        std::string name;
        uint16_t offset;
        std::string bytes;
    };

    // The messages the door has sent since the last call (the version byte
    // checked first).
    std::vector<Seen> messages(int fd, std::string& inbox)
    {
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) break;
            char buffer[8192];
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            inbox.append(buffer, size_t(n));
        }
        if (!version_taken_.count(fd) && !inbox.empty()) {
            EXPECT_EQ(uint8_t(inbox[0]), console_protocol_version);
            inbox.erase(0, 1);
            version_taken_.insert(fd);
        }
        std::vector<Seen> got;
        size_t at = 0;
        for (;;) {
            ConsoleMessage m;
            long used = console_parse_from_door(reinterpret_cast<const uint8_t*>(inbox.data()) + at,
                                                inbox.size() - at, m);
            if (used <= 0) break;
            got.push_back(Seen{m.type, m.number, m.flag, m.name, m.offset,
                               std::string(reinterpret_cast<const char*>(m.bytes), m.bytes ? m.length : 0)});
            at += size_t(used);
        }
        inbox.erase(0, at);
        return got;
    }

    FakeClock clock_;
    std::string directory_, path_;
    std::vector<int> clients_;
    std::set<int> version_taken_;
};

TEST_F(ConsoleSocket, GreetsSendsChangesAndRingsThenSaysTheEnd)
{
    struct stat st {};
    ASSERT_EQ(lstat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_STREQ(console_socket_path(), path_.c_str());

    video_memory()[0] = 'A';
    int fd = attach();
    std::string inbox;
    std::vector<Seen> got = messages(fd, inbox);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].type, ConsoleMessageType::node);
    EXPECT_EQ(got[0].number, 7);
    EXPECT_EQ(got[0].name, "Jane Caller");
    EXPECT_EQ(got[1].type, ConsoleMessageType::keyboard);
    EXPECT_EQ(got[1].flag, 1);
    ASSERT_EQ(got[2].type, ConsoleMessageType::screen);
    EXPECT_EQ(got[2].bytes[0], 'A');
    EXPECT_EQ(got[2].bytes.size(), size_t(video_page_bytes));

    // A page's bell: the screen as it is first, then the ring.
    video_memory()[162] = '.';
    bios_bell();
    got = messages(fd, inbox);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, ConsoleMessageType::update);
    EXPECT_EQ(got[0].offset, 162);
    EXPECT_EQ(got[1].type, ConsoleMessageType::bell);

    // The holder's keys reach the keyboard.
    std::string keys;
    console_put_key(keys, bios_key_alt_c);
    ASSERT_EQ(write(fd, keys.data(), keys.size()), ssize_t(keys.size()));
    for (int i = 0; i < 100 && !keyboard_key_waiting(); ++i) idle_wait();
    EXPECT_EQ(keyboard_read_key(), bios_key_alt_c);

    console_socket_close();
    got = messages(fd, inbox);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, ConsoleMessageType::end);
    EXPECT_NE(lstat(path_.c_str(), &st), 0) << "the socket is removed";
}

TEST_F(ConsoleSocket, AClientThatStopsReadingIsDroppedAndTheOthersGoOn)
{
    int stalled = attach();
    int reader = attach();
    int size = 4096;
    setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    std::string inbox;
    bool handed_over = false;
    int waits = 0;
    for (; waits < 10000 && console_socket_clients() == 2; ++waits) {
        for (int i = 0; i < video_page_bytes; ++i) video_memory()[i] = uint8_t(waits + i);
        idle_wait();
        for (const Seen& m : messages(reader, inbox))
            handed_over = handed_over || (m.type == ConsoleMessageType::keyboard && m.flag == 1);
    }
    EXPECT_EQ(console_socket_clients(), 1) << "after " << waits << " screens";
    for (const Seen& m : messages(reader, inbox))
        handed_over = handed_over || (m.type == ConsoleMessageType::keyboard && m.flag == 1);
    EXPECT_TRUE(handed_over) << "the one left holds the keyboard";
}

// DOOR_CONSOLE_GROUP: a number no group can have opens no socket, rather
// than one that wraps onto another group, and so does a number with a sign
// or a space (no group has such a name), which is no group's number; a
// group's number opens it 0660.
TEST_F(ConsoleSocket, AGroupNumberBeyondTheGroupsOpensNoSocket)
{
    console_socket_close();
    struct stat st {};
    for (const char* number : {"4294967295", "4294967296", "4294967297", "99999999999999999999", "-0", "+0", " 0"}) {
        SCOPED_TRACE(number);
        setenv("DOOR_CONSOLE_GROUP", number, 1);
        EXPECT_FALSE(console_socket_open(7, "Jane Caller"));
        EXPECT_NE(lstat(path_.c_str(), &st), 0);
        console_socket_close();
    }
    setenv("DOOR_CONSOLE_GROUP", std::to_string(getegid()).c_str(), 1);
    ASSERT_TRUE(console_socket_open(7, "Jane Caller"));
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(st.st_gid, getegid());
    unsetenv("DOOR_CONSOLE_GROUP");
}

TEST_F(ConsoleSocket, AClientPastTheMostIsRefusedAndTold)
{
    for (int i = 0; i < 8; ++i) attach();
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    clients_.push_back(fd);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string inbox;
    std::vector<Seen> got;
    for (int i = 0; i < 100 && got.empty(); ++i) {
        idle_wait();
        got = messages(fd, inbox);
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, ConsoleMessageType::refused);
    EXPECT_EQ(got[0].flag, console_refused_full);
    EXPECT_EQ(console_socket_clients(), 8);
}

}  // namespace
