// The host FOSSIL driver over a socket pair: the answer to initialise, the
// status bits, block and single writes that take only what fits, receive,
// purges, DTR and de-initialise.
#include "platform/host/fake_clock.h"
#include "platform/pc/fossil.h"
#include "platform/host/little_endian.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <string>

#include "platform/host/clock.h"
#include "platform/host/idle.h"
#include "platform/host/line.h"

using namespace vesk;

namespace {

uint16_t call(uint8_t ah, uint8_t al = 0, uint16_t cx = 0, const uint8_t* data = nullptr)
{
    FossilRegisters r;
    r.ax = uint16_t(ah << 8 | al);
    r.cx = cx;
    r.dx = 0;
    r.es_di = data;
    fossil_int14(r);
    return r.ax;
}

class FossilTest : public testing::Test {
protected:
    FakeClock clock;
    int pair[2] = {-1, -1};
    void SetUp() override
    {
        clock_install(&clock);
        fossil_set_installed(true);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        setenv("DOOR_LINE", ("fd:" + std::to_string(pair[0])).c_str(), 1);
    }
    void TearDown() override
    {
        call(0x05);
        fossil_set_installed(true);
        unsetenv("DOOR_LINE");
        for (int fd : pair)
            if (fd >= 0) close(fd);
        clock_install(nullptr);
    }
    std::string drain_peer()
    {
        std::string got;
        char buffer[65536];
        pollfd p{pair[1], POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            ssize_t n = read(pair[1], buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, size_t(n));
        }
        return got;
    }
};

TEST_F(FossilTest, InitialiseAnswersOnlyWhenLoaded)
{
    fossil_set_installed(false);
    EXPECT_EQ(call(0x04), 0x0400);
    fossil_set_installed(true);
    EXPECT_EQ(call(0x04), 0x1954);
    EXPECT_TRUE(line_is_open());
    call(0x05);
    EXPECT_FALSE(line_is_open());
}

TEST_F(FossilTest, StatusFollowsTheLine)
{
    call(0x04);
    EXPECT_EQ(call(0x03), 0x6088);  // room, empty, carrier
    // The line sees what arrived when the door next waits (or a tick later).
    ASSERT_EQ(write(pair[1], "ab", 2), 2);
    idle_wait();
    EXPECT_EQ(call(0x03), 0x6188);
    EXPECT_EQ(call(0x02), 'a');
    EXPECT_EQ(call(0x02), 'b');
    EXPECT_EQ(call(0x03), 0x6088);
    ASSERT_EQ(write(pair[1], "xyz", 3), 3);
    idle_wait();
    call(0x03);
    call(0x0A);  // purge input
    EXPECT_EQ(call(0x03) & 0x0100, 0);
    close(pair[1]);
    pair[1] = -1;
    idle_wait();
    EXPECT_EQ(call(0x03) & 0x80, 0);  // carrier gone
    EXPECT_EQ(call(0x02), 0);         // a receive does not wait for a caller who left
}

// A status asked again with no call between gives the last answer only
// while the clock stands: once it moves, the line is asked afresh.
TEST_F(FossilTest, StatusAskedAgainAsksTheLineOnceTheClockMoves)
{
    call(0x04);
    EXPECT_EQ(call(0x03), 0x6088);
    ASSERT_EQ(write(pair[1], "q", 1), 1);
    clock.advance_ms(clock_tick_ms);
    EXPECT_EQ(call(0x03), 0x6188);
    EXPECT_EQ(call(0x02), 'q');
    EXPECT_EQ(call(0x03), 0x6088);
    close(pair[1]);
    pair[1] = -1;
    clock.advance_ms(clock_tick_ms);
    EXPECT_EQ(call(0x03) & 0x80, 0);
}

TEST_F(FossilTest, WritesTakeWhatFitsAndLoseNothing)
{
    int small = 4096;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    call(0x04);
    std::string data;
    for (int i = 0; i < 200000; ++i) data += char('a' + i % 26);
    std::string got;
    size_t given = 0;
    bool refused = false;
    while (given < data.size()) {
        uint16_t chunk = uint16_t(std::min<size_t>(30000, data.size() - given));
        uint16_t took = call(0x19, 0, chunk, reinterpret_cast<const uint8_t*>(data.data()) + given);
        if (took < chunk) {
            refused = true;
            EXPECT_EQ(call(0x03) & 0x4000, 0);  // not empty
            if (call(0x0B, '!') == 0) got += drain_peer();  // full: the caller reads
        }
        given += took;
        if (took == 0) got += drain_peer();
    }
    EXPECT_TRUE(refused);
    // The driver sends on while the caller reads and the door waits.
    for (int i = 0; i < 1000 && !(call(0x03) & 0x4000); ++i) {
        idle_wait();
        got += drain_peer();
    }
    got += drain_peer();
    // The single bytes that were taken went in between, in order.
    std::string without_marks;
    for (char c : got)
        if (c != '!') without_marks += c;
    ASSERT_EQ(without_marks.size(), data.size());
    EXPECT_TRUE(without_marks == data) << "at " << std::mismatch(data.begin(), data.end(), without_marks.begin()).first - data.begin();
}

// Function 1Bh tells the buffers' sizes and free bytes, cut at the size asked.
TEST_F(FossilTest, DriverInformationCountsTheFreeBytes)
{
    int small = 4096;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    call(0x04);
    auto info = [](uint16_t size, uint8_t* into) {
        FossilRegisters r;
        r.ax = 0x1B00;
        r.cx = size;
        r.info = into;
        fossil_int14(r);
        return r.ax;
    };
    uint8_t whole[32] = {};
    EXPECT_EQ(info(sizeof whole, whole), fossil_info_size);
    EXPECT_EQ(le_get_u16(whole), fossil_info_size);
    EXPECT_EQ(whole[2], 5);
    EXPECT_EQ(le_get_u16(whole + 8), fossil_receive_buffer_size);
    EXPECT_EQ(le_get_u16(whole + 12), fossil_transmit_buffer_size);
    EXPECT_EQ(le_get_u16(whole + fossil_info_transmit_free), fossil_transmit_buffer_size);
    // Once the line is full, what the caller has not taken holds the buffer.
    const std::string data(100000, 'x');
    const uint16_t took = call(0x19, 0, 30000, reinterpret_cast<const uint8_t*>(data.data()));
    EXPECT_EQ(info(sizeof whole, whole), fossil_info_size);
    EXPECT_LT(le_get_u16(whole + fossil_info_transmit_free), fossil_transmit_buffer_size);
    EXPECT_EQ(fossil_transmit_buffer_size - le_get_u16(whole + fossil_info_transmit_free) +
                  drain_peer().size(),
              took);
    uint8_t short_one[4] = {1, 2, 3, 4};
    EXPECT_EQ(info(3, short_one), 3);
    EXPECT_EQ(short_one[3], 4);
    EXPECT_EQ(info(8, nullptr), 0);
}

TEST_F(FossilTest, DroppingDtrOnASocketEndsTheCallAfterTheBuffer)
{
    call(0x04);
    const uint8_t text[] = "bye";
    EXPECT_EQ(call(0x19, 0, 3, text), 3);
    call(0x06, 0);
    EXPECT_EQ(drain_peer(), "bye");
    EXPECT_EQ(call(0x03) & 0x80, 0);
}

}  // namespace
