// The model PC: the port bus, the BIOS port table, the vector table, and
// when interrupts reach a routine: only with the flag set, after a port
// access, when the flag is set again, and at the idle wait.
#include "platform/host/fake_clock.h"
#include "platform/pc/pc.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/host/clock.h"
#include "platform/host/idle.h"
#include "platform/host/line.h"
#include "tests/platform/pc/fake_wire.h"

using namespace vesk;

namespace {

// A routine that answers the UART's interrupts as a driver would: it reads
// the identification until nothing is pending, takes received bytes, sends
// what it has to send a byte per empty holding register, and ends the
// interrupt at both controllers for the slave's lines.
struct Seen {
    int calls = 0;
    bool flag_inside = true;
    std::string received;
    std::string to_send;
    uint16_t base = 0x3F8;
    bool slave = false;
} seen;

void routine()
{
    ++seen.calls;
    seen.flag_inside = pc_interrupts_enabled();
    for (;;) {
        uint8_t id = pc_in(uint16_t(seen.base + 2));
        if (id & 1) break;
        if ((id & 6) == 4) seen.received += char(pc_in(seen.base));
        if ((id & 6) == 2 && seen.to_send.empty()) pc_out(uint16_t(seen.base + 1), 0x01);  // transmit interrupt off
        if ((id & 6) == 2 && !seen.to_send.empty() && (pc_in(uint16_t(seen.base + 5)) & 0x20)) {
            pc_out(seen.base, uint8_t(seen.to_send[0]));
            seen.to_send.erase(0, 1);
        }
    }
    if (seen.slave) pc_out(0xA0, 0x20);
    pc_out(0x20, 0x20);
}

class PcTest : public testing::Test {
protected:
    FakeClock clock;
    FakeWire fake;
    void SetUp() override
    {
        clock_install(&clock);
        pc_reset();
        seen = Seen{};
    }
    void TearDown() override
    {
        pc_disconnect_line();
        pc_reset();
        clock_install(nullptr);
    }
    // COM1's UART with its interrupts on OUT2, received data and transmit
    // interrupts enabled, IRQ 4 open.
    void arm_com1()
    {
        pc_set_vector(0x0C, pc_routine_address(routine));
        pc_out(0x3FC, 0x0B);
        pc_out(0x21, uint8_t(pc_in(0x21) & ~0x10));
    }
};

TEST_F(PcTest, PowerOnMachine)
{
    const struct { uint16_t port; uint8_t value; } reads[] = {
        {0x21, 0xB8}, {0xA1, 0x9D}, {0x3FB, 0x03}, {0x2FC, 0x03}, {0x3EA, 0x01},
        {0x2E8, 0xFF}, {0x2EA, 0xFF}, {0x300, 0xFF},
    };
    for (const auto& r : reads) EXPECT_EQ(pc_in(r.port), r.value) << std::hex << r.port;
    EXPECT_EQ(pc_bios_word(0), 0x3F8);
    EXPECT_EQ(pc_bios_word(2), 0x2F8);
    EXPECT_EQ(pc_bios_word(4), 0x3E8);
    EXPECT_EQ(pc_bios_word(6), 0);
    EXPECT_EQ(pc_get_vector(0x0C), (FarPointer{0xF000, 0xE00C}));
    EXPECT_EQ(pc_get_vector(0x72), (FarPointer{0xF000, 0xE072}));
    pc_out(0x2E8, 0x12);  // nothing answers there
    EXPECT_EQ(pc_in(0x2E8), 0xFF);
}

TEST_F(PcTest, VectorsHoldAddresses)
{
    FarPointer at = pc_routine_address(routine);
    EXPECT_EQ(pc_routine_address(routine), at);
    FarPointer before = pc_get_vector(0x0B);
    pc_set_vector(0x0B, at);
    EXPECT_EQ(pc_get_vector(0x0B), at);
    pc_set_vector(0x0B, before);
    EXPECT_EQ(pc_get_vector(0x0B), before);
}

TEST_F(PcTest, InterruptsWaitForTheFlag)
{
    ASSERT_TRUE(pc_connect_wire(0x3F8, 4, fake.wire()));
    arm_com1();
    pc_disable_interrupts();
    pc_out(0x3F9, 0x03);  // transmit interrupt: raised at once
    EXPECT_EQ(seen.calls, 0);
    pc_enable_interrupts();
    EXPECT_EQ(seen.calls, 1);
    EXPECT_FALSE(seen.flag_inside);
    EXPECT_TRUE(pc_interrupts_enabled());
    // With the flag set, the port access that raises it is followed by it.
    pc_out(0x3F9, 0x03);
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(pc_stray_interrupts(), 0);
}

TEST_F(PcTest, WithoutOut2NothingReachesTheController)
{
    ASSERT_TRUE(pc_connect_wire(0x3F8, 4, fake.wire()));
    arm_com1();
    pc_out(0x3FC, 0x03);
    pc_out(0x3F9, 0x03);
    EXPECT_EQ(seen.calls, 0);
}

TEST_F(PcTest, ReceivedBytesArriveAtTheServiceOnTheirLine)
{
    ASSERT_TRUE(pc_connect_wire(0x2F8, 10, fake.wire()));
    seen.base = 0x2F8;
    seen.slave = true;
    pc_set_vector(0x72, pc_routine_address(routine));
    pc_out(0x2FA, 0xC1);  // FIFO, trigger 14
    pc_out(0x2F9, 0x01);
    pc_out(0x2FC, 0x0B);
    pc_out(0xA1, uint8_t(pc_in(0xA1) & ~0x04));
    fake.incoming = std::string(40, 'x') + "end";
    EXPECT_TRUE(pc_service());
    EXPECT_EQ(seen.received, std::string(40, 'x') + "end");
    EXPECT_TRUE(fake.incoming.empty());
    // Both controllers took their end of interrupt.
    pc_out(0x20, 0x0B);
    pc_out(0xA0, 0x0B);
    EXPECT_EQ(pc_in(0x20), 0);
    EXPECT_EQ(pc_in(0xA0), 0);
}

TEST_F(PcTest, AnInterruptWithoutARoutineGetsTheBiosEnd)
{
    ASSERT_TRUE(pc_connect_wire(0x3F8, 4, fake.wire()));
    pc_out(0x3FC, 0x0B);
    pc_out(0x21, uint8_t(pc_in(0x21) & ~0x10));
    pc_out(0x3F9, 0x02);
    EXPECT_EQ(pc_stray_interrupts(), 1);
    pc_out(0x20, 0x0B);
    EXPECT_EQ(pc_in(0x20), 0);  // nothing left in service
}

// What a routine sends reaches the wire in one piece when it returns; a
// byte sent outside a routine goes at once.
TEST_F(PcTest, ARoutineSendsInOneRun)
{
    ASSERT_TRUE(pc_connect_wire(0x3F8, 4, fake.wire()));
    arm_com1();
    pc_out(0x3F8, 'x');
    EXPECT_EQ(fake.sent, "x");
    EXPECT_EQ(fake.transmits, 1);
    seen.to_send = "hello";
    pc_out(0x3F9, 0x03);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(fake.sent, "xhello");
    EXPECT_EQ(fake.transmits, 2);
    EXPECT_EQ(pc_in(0x3FD) & 0x60, 0x60);
    EXPECT_EQ(pc_in(0x3F9), 0x01);  // the routine found nothing more to send
}

TEST_F(PcTest, TheIdleWaitServesTheLine)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    setenv("DOOR_LINE", ("fd:" + std::to_string(pair[0])).c_str(), 1);
    ASSERT_TRUE(pc_connect_line(0x3F8, 4));
    arm_com1();
    pc_out(0x3F9, 0x01);
    ASSERT_EQ(write(pair[1], "key", 3), 3);
    idle_wait();
    EXPECT_EQ(seen.received, "key");
    // What the UART sends reaches the caller.
    for (char c : std::string("echo")) pc_out(0x3F8, uint8_t(c));
    idle_wait();
    char got[8] = {};
    EXPECT_EQ(read(pair[1], got, sizeof got), 4);
    EXPECT_STREQ(got, "echo");
    pc_disconnect_line();
    EXPECT_FALSE(line_is_open());
    unsetenv("DOOR_LINE");
    close(pair[0]);
    close(pair[1]);
}

// A caller who stops reading fills the line; what the UART then holds for
// it (the part of a run the line refused) still goes out, after what the
// line gathered, when the line closes or DTR drops.
TEST_F(PcTest, WhatTheUartHoldsGoesOutAtTheEnd)
{
    for (const bool by_dtr : {false, true}) {
        SCOPED_TRACE(by_dtr ? "DTR dropped" : "line closed");
        pc_reset();
        seen = Seen{};
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        int small = 4096;
        setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        setenv("DOOR_LINE", ("fd:" + std::to_string(pair[0])).c_str(), 1);
        ASSERT_TRUE(pc_connect_line(0x3F8, 4));
        arm_com1();
        std::string text;
        for (int i = 0; i < 65536; ++i) text += char('a' + i % 26);
        seen.to_send = text;
        pc_out(0x3F9, 0x03);
        ASSERT_FALSE(seen.to_send.empty());
        ASSERT_EQ(pc_in(0x3FD) & 0x40, 0);  // the transmitter holds bytes
        auto read_all = [&] {
            std::string got;
            char buffer[65536];
            for (ssize_t n; (n = recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
                got.append(buffer, size_t(n));
            return got;
        };
        std::string got = read_all();
        int large = 1 << 20;
        setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &large, sizeof large);
        const std::string sent = text.substr(0, text.size() - seen.to_send.size());
        if (by_dtr) pc_out(0x3FC, 0x0A);  // what the routine sends after it is lost
        pc_disconnect_line();
        got += read_all();
        EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size();
        unsetenv("DOOR_LINE");
        close(pair[0]);
        close(pair[1]);
    }
}

}  // namespace
