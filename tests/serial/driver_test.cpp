// The serial driver on the host FOSSIL driver and on the model PC, with the
// caller at the far end of a socket pair: the choice of way, the registers,
// masks and vectors an open sets and a close puts back, the fatal open
// errors, bytes both ways, a transmit ring that fills while the caller
// reads slowly, a receive ring that overflows, and carrier loss.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/host/clock.h"
#include "platform/host/fake_clock.h"
#include "platform/pc/fossil.h"
#include "platform/host/idle.h"
#include "platform/host/line.h"
#include "platform/pc/pc.h"
#include "serial/serial.h"
#include "serial/fossil_way.h"
#include "serial/uart_way.h"

using namespace vesk;

namespace {

int caller_fd = -1;       // the caller's end of the line
int kernel_runs = 0;
size_t caller_takes = 0;  // bytes the caller reads at each kernel run (0: none)
std::string caller_got;

std::string read_caller(size_t most = 1 << 20)
{
    std::string got;
    char buffer[65536];
    pollfd p{caller_fd, POLLIN, 0};
    while (got.size() < most && poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        size_t want = std::min(sizeof buffer, most - got.size());
        ssize_t n = read(caller_fd, buffer, want);
        if (n <= 0) break;
        got.append(buffer, size_t(n));
    }
    return got;
}

void counting_kernel()
{
    ++kernel_runs;
    if (caller_takes) caller_got += read_caller(caller_takes);
}

class DriverTest : public testing::Test {
protected:
    FakeClock clock;
    int pair[2] = {-1, -1};
    SerialSettings settings;

    void SetUp() override
    {
        clock_install(&clock);
        pc_reset();
        fossil_set_installed(true);
        serial_install_device(nullptr);
        serial_install_waits({counting_kernel, nullptr});
        kernel_runs = 0;
        caller_takes = 0;
        caller_got.clear();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        caller_fd = pair[1];
        setenv("DOOR_LINE", ("fd:" + std::to_string(pair[0])).c_str(), 1);
        settings.baud_rate = 38400;
    }
    void TearDown() override
    {
        serial_close();
        serial_install_waits({});
        unsetenv("DOOR_LINE");
        for (int fd : pair)
            if (fd >= 0) close(fd);
        pc_reset();
        clock_install(nullptr);
    }
    void open_uart()
    {
        settings.fossil_disabled = 1;
        ASSERT_EQ(serial_open(settings), SerialOpenError::none);
        ASSERT_EQ(settings.port_method, uint8_t(SerialWay::uart));
    }
    static uint8_t in_service(uint16_t command_port)
    {
        pc_out(command_port, 0x0B);
        uint8_t isr = pc_in(command_port);
        pc_out(command_port, 0x0A);
        return isr;
    }
};

TEST_F(DriverTest, TheFossilWayComesFirstUnlessDisabledOrMissing)
{
    const struct { bool installed; uint8_t disabled; uint8_t method; } cases[] = {
        {true, 0, 1}, {true, 1, 2}, {false, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.installed << " " << int(c.disabled));
        fossil_set_installed(c.installed);
        SerialSettings s;
        s.baud_rate = 2400;
        s.fossil_disabled = c.disabled;
        ASSERT_EQ(serial_open(s), SerialOpenError::none);
        EXPECT_EQ(s.port_method, c.method);
        EXPECT_EQ(serial_carrier(), 1);
        serial_close();
        EXPECT_FALSE(line_is_open());
    }
    SerialSettings local;
    EXPECT_EQ(serial_open(local), SerialOpenError::none);
    EXPECT_EQ(local.port_method, 0);
    EXPECT_FALSE(line_is_open());
}

struct OpenCase {
    const char* name;
    uint32_t baud;
    uint8_t port_number;
    uint8_t irq_setting;
    uint8_t trigger;
    uint8_t no_fifo;
    uint16_t base;
    uint8_t irq, trigger_after, fcr;
    uint16_t divisor;
    uint8_t vector;
    uint16_t mask_port;
    uint8_t mask_bit;
};

const OpenCase open_cases[] = {
    {"Com1At38400", 38400, 0, 0, 0, 0, 0x3F8, 4, 4, 0x41, 3, 0x0C, 0x21, 0x10},
    {"Divisor8For14400", 14400, 0, 0, 8, 0, 0x3F8, 4, 8, 0x81, 8, 0x0C, 0x21, 0x10},
    {"Rate110LeavesTheDivisor", 110, 0, 0, 1, 0, 0x3F8, 4, 1, 0x01, 3, 0x0C, 0x21, 0x10},
    {"Com2OnIrq10", 9600, 1, 10, 14, 0, 0x2F8, 10, 14, 0xC1, 12, 0x72, 0xA1, 0x04},
    {"TriggerTwoTakenAsFour", 19200, 2, 0, 2, 0, 0x3E8, 4, 4, 0x41, 6, 0x0C, 0x21, 0x10},
    {"Irq16TakesTheDefault", 115200, 1, 16, 4, 0, 0x2F8, 3, 4, 0x41, 1, 0x0B, 0x21, 0x08},
    {"NoFifoLeavesTheFifo", 57600, 0, 0, 14, 1, 0x3F8, 4, 14, 0x00, 2, 0x0C, 0x21, 0x10},
};

class OpenTest : public DriverTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTest, ProgramsTheChips)
{
    const OpenCase& c = GetParam();
    settings.baud_rate = c.baud;
    settings.port_number = c.port_number;
    settings.port_irq = c.irq_setting;
    settings.fifo_trigger_size = c.trigger;
    settings.fifo_disabled = c.no_fifo;
    open_uart();
    EXPECT_EQ(settings.port_irq, c.irq);
    EXPECT_EQ(settings.fifo_trigger_size, c.trigger_after);
    EXPECT_EQ(settings.receive_buffer_size, 256);
    EXPECT_EQ(settings.transmit_buffer_size, 1024);
    const Uart16550& uart = *pc_uart(c.base);
    EXPECT_EQ(uart.fcr, c.fcr);
    EXPECT_EQ(uart_way_state().fifo_present, c.no_fifo ? 0 : 0xC0);
    EXPECT_EQ(uart.divisor, c.divisor);
    EXPECT_EQ(uart.lcr, 0x03);
    EXPECT_EQ(uart.mcr, 0x0B);  // DTR as the BBS left it, RTS and OUT2
    EXPECT_EQ(uart.ier, 0x01);
    EXPECT_EQ(pc_get_vector(c.vector), pc_routine_address(serial_interrupt));
    EXPECT_EQ(pc_in(c.mask_port) & c.mask_bit, 0);
    EXPECT_EQ(uart_way_state().second_eoi_port, c.irq >= 8 ? 0x20 : 0);

    // A byte each way, and no controller left in service afterwards.
    serial_send_buffer(reinterpret_cast<const uint8_t*>("hi"), 2);
    idle_wait();  // the door waits: what the UART sent reaches the line
    EXPECT_EQ(read_caller(), "hi");
    ASSERT_EQ(write(caller_fd, "k", 1), 1);
    idle_wait();
    ASSERT_TRUE(serial_inbound_pending());
    EXPECT_EQ(serial_get_char(), 'k');
    EXPECT_EQ(in_service(0x20), 0);
    EXPECT_EQ(in_service(0xA0), 0);
    EXPECT_EQ(pc_stray_interrupts(), 0);
}

INSTANTIATE_TEST_SUITE_P(Uart, OpenTest, testing::ValuesIn(open_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverTest, CloseGivesBackWhatOpenFound)
{
    // The state the BBS left: DTR only, two interrupts enabled, its own
    // handler on the vector, IRQ 4 masked among others.
    pc_out(0x3FC, 0x01);
    pc_out(0x3F9, 0x05);
    pc_out(0x21, 0xF8);
    pc_set_vector(0x0C, FarPointer{0x0070, 0x1234});
    open_uart();
    EXPECT_EQ(pc_uart(0x3F8)->mcr, 0x0B);
    // Meanwhile something else unmasks IRQ 7 and masks IRQ 0.
    pc_out(0x21, uint8_t((pc_in(0x21) & ~0x80) | 0x01));
    serial_close();
    EXPECT_EQ(pc_uart(0x3F8)->mcr, 0x01);
    EXPECT_EQ(pc_uart(0x3F8)->ier, 0x05);
    EXPECT_EQ(pc_in(0x21), 0x79);  // IRQ 4 masked again; 7 and 0 as they are now
    EXPECT_EQ(pc_get_vector(0x0C), (FarPointer{0x0070, 0x1234}));

    // The same on the slave controller.
    pc_out(0xA1, 0x04);
    settings.port_irq = 10;
    open_uart();
    EXPECT_EQ(pc_in(0xA1), 0x00);
    serial_close();
    EXPECT_EQ(pc_in(0xA1), 0x04);
    EXPECT_EQ(pc_get_vector(0x72), (FarPointer{0xF000, 0xE072}));
}

TEST_F(DriverTest, FatalOpenErrors)
{
    const struct { uint8_t port; uint16_t address; SerialOpenError error; const char* text; } cases[] = {
        {3, 0, SerialOpenError::no_address, "Critical Error [RavoDodoz]: Serial port address unknown.\n"},
        {4, 0, SerialOpenError::no_address, "Critical Error [RavoDodoz]: Serial port address unknown.\n"},
        {0, 0x2E8, SerialOpenError::no_uart, "Critical Error [RavoDodoz]: No UART at specified port address.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SerialSettings s;
        s.baud_rate = 9600;
        s.fossil_disabled = 1;
        s.port_number = c.port;
        s.port_address = c.address;
        EXPECT_EQ(serial_open(s), c.error);
        EXPECT_STREQ(serial_open_error_text(c.error), c.text);
        EXPECT_EQ(s.port_method, 0);
        EXPECT_FALSE(line_is_open());
    }
    EXPECT_STREQ(serial_open_error_text(SerialOpenError::no_memory),
                 "Critical Error [RavoDodoz]: Not enough memory.\n");
}

// Both ways: a caller who reads slowly fills the transmit ring (or the
// FOSSIL driver's buffer); the sender runs the kernel while it waits, and
// the caller gets every byte once, in order.
class BothWays : public DriverTest, public testing::WithParamInterface<uint8_t> {};

TEST_P(BothWays, ASlowCallerGetsEveryByteOnce)
{
    int small = 4096;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    settings.fossil_disabled = GetParam() == 2;
    settings.transmit_buffer_size = 100;
    ASSERT_EQ(serial_open(settings), SerialOpenError::none);
    ASSERT_EQ(settings.port_method, GetParam());
    std::string data;
    for (int i = 0; i < 60000; ++i) data += char(' ' + i % 90);
    caller_takes = 700;
    serial_send_buffer(reinterpret_cast<const uint8_t*>(data.data()), uint16_t(data.size()));
    for (int i = 0; i < 50; ++i) serial_send_char('#');
    EXPECT_GT(kernel_runs, 10);
    // The caller goes on reading what is on its way.
    for (int i = 0; i < 10000 && caller_got.size() < data.size() + 50; ++i) {
        counting_kernel();
        idle_wait();
    }
    EXPECT_FALSE(serial_outbound_pending());
    EXPECT_EQ(caller_got.size(), data.size() + 50);
    EXPECT_TRUE(caller_got == data + std::string(50, '#'));
}

TEST_P(BothWays, CarrierLossAndDtr)
{
    settings.fossil_disabled = GetParam() == 2;
    ASSERT_EQ(serial_open(settings), SerialOpenError::none);
    EXPECT_EQ(serial_carrier(), 1);
    serial_set_dtr(1);
    EXPECT_EQ(serial_carrier(), 1);
    serial_send_buffer(reinterpret_cast<const uint8_t*>("bye"), 3);
    serial_set_dtr(0);  // on a socket: the call ends, after what was sent
    EXPECT_EQ(serial_carrier(), 0);
    EXPECT_EQ(read_caller(), "bye");
}

TEST_P(BothWays, ReceivedBytesWaitUntilTaken)
{
    settings.fossil_disabled = GetParam() == 2;
    ASSERT_EQ(serial_open(settings), SerialOpenError::none);
    ASSERT_EQ(write(caller_fd, "abc", 3), 3);
    for (int i = 0; i < 3 && !serial_inbound_pending(); ++i) idle_wait();
    EXPECT_EQ(serial_get_char(), 'a');
    serial_clear_inbound();
    EXPECT_FALSE(serial_inbound_pending());
    close(caller_fd);  // the caller hangs up
    pair[1] = -1;
    idle_wait();  // the line learns of it when the door next waits
    EXPECT_EQ(serial_carrier(), 0);
    EXPECT_EQ(serial_get_char(), 0);  // nothing comes from a caller who left
}

// A caller who takes nothing: the end of the session drains for a few
// seconds, then drops the rest; the close does the same.
TEST_P(BothWays, ACallerWhoTakesNothingIsDrainedForAFewSecondsOnly)
{
    int small = 4096;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    const bool fossil_way = GetParam() == 1;
    settings.fossil_disabled = !fossil_way;
    ASSERT_EQ(serial_open(settings), SerialOpenError::none);
    const uint32_t room = fossil_way ? uint32_t(fossil_transmit_buffer_size) : settings.transmit_buffer_size;
    const std::string piece(200, 'x');
    // Filled as far as the driver takes bytes without waiting.
    for (int i = 0; i < 2000; ++i) {
        const uint32_t queued = fossil_way ? fossil_way_outbound_count() : uart_way_outbound_count();
        if (queued + piece.size() > room) break;
        serial_send_buffer(reinterpret_cast<const uint8_t*>(piece.data()), uint16_t(piece.size()));
        idle_wait();
    }
    ASSERT_TRUE(serial_outbound_pending());
    int64_t start = clock.steady_ms();
    serial_drain(serial_no_limit);
    EXPECT_GE(clock.steady_ms() - start, int64_t(serial_stall_limit_ms));
    EXPECT_LT(clock.steady_ms() - start, int64_t(serial_stall_limit_ms) + 500);
    start = clock.steady_ms();
    serial_drain(1000);
    EXPECT_LE(clock.steady_ms() - start, 1100);
    start = clock.steady_ms();
    serial_close();
    EXPECT_LT(clock.steady_ms() - start, 2 * int64_t(serial_stall_limit_ms) + 1000);
}

// Inside a kernel run a wait for room cannot run the kernel: it ends after a
// moment and drops the rest, so a caller who takes nothing does not stop the
// kernel's duties. Outside one the wait runs the kernel and goes on.
TEST_P(BothWays, AWaitForRoomInsideTheKernelIsBounded)
{
    int small = 4096;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    settings.fossil_disabled = GetParam() == 2;
    ASSERT_EQ(serial_open(settings), SerialOpenError::none);
    static bool held = false;
    serial_install_waits({counting_kernel, nullptr, [] { return held; }});
    const std::string data(60000, 'x');
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    held = true;
    int64_t start = clock.steady_ms();
    serial_send_buffer(bytes, uint16_t(data.size()));
    EXPECT_GE(clock.steady_ms() - start, int64_t(serial_held_wait_ms));
    EXPECT_LT(clock.steady_ms() - start, int64_t(serial_held_wait_ms) + 200);
    start = clock.steady_ms();
    for (int i = 0; i < 3; ++i) serial_send_char('#');
    EXPECT_LT(clock.steady_ms() - start, 3 * int64_t(serial_held_wait_ms) + 200);
    EXPECT_TRUE(read_caller().size() < data.size());
    // Not held: the wait lasts until the caller has taken it all.
    held = false;
    caller_takes = 4096;
    caller_got.clear();
    serial_send_buffer(bytes, uint16_t(data.size()));
    EXPECT_GT(kernel_runs, 10);
}

// A fast stream in bursts of 16 to 4,096 bytes reaches a door that reads
// what has arrived at each wait, all of it, with the default rings.
TEST_P(BothWays, AFastStreamArrivesWhole)
{
    settings.fossil_disabled = GetParam() == 2;
    ASSERT_EQ(serial_open(settings), SerialOpenError::none);
    std::string all;
    for (int i = 0; i < 64 * 256; ++i) all += char(i & 0xFF);
    const size_t bursts[] = {16, 4096, 100, 1000, 3333, 64, 2048, 555};
    std::string got;
    size_t written = 0;
    for (int round = 0; round < 100000 && got.size() < all.size(); ++round) {
        if (written < all.size()) {
            const size_t n = std::min(bursts[round % std::size(bursts)], all.size() - written);
            const ssize_t put = send(caller_fd, all.data() + written, n, MSG_DONTWAIT);
            if (put > 0) written += size_t(put);
        }
        idle_wait();
        while (serial_inbound_pending()) got += char(serial_get_char());
    }
    EXPECT_EQ(got.size(), all.size());
    EXPECT_TRUE(got == all);
}

// Bytes held back on the line while the driver has no room for them do not
// wake the idle wait again and again: it waits its time (on the fake clock,
// time passes only in a wait that nothing woke), and the bytes come once
// the door reads.
TEST_P(BothWays, BytesHeldBackDoNotWakeTheIdleWait)
{
    settings.fossil_disabled = GetParam() == 2;
    ASSERT_EQ(serial_open(settings), SerialOpenError::none);
    const std::string typed(fossil_receive_buffer_size + 1000, 'k');
    ASSERT_EQ(write(caller_fd, typed.data(), typed.size()), ssize_t(typed.size()));
    for (int i = 0; i < 20; ++i) idle_wait();
    const int64_t start = clock.steady_ms();
    idle_wait();
    EXPECT_GT(clock.steady_ms(), start);
    std::string got;
    for (int i = 0; i < 1000 && got.size() < typed.size(); ++i) {
        while (serial_inbound_pending()) got += char(serial_get_char());
        idle_wait();
    }
    EXPECT_EQ(got.size(), typed.size());
}

INSTANTIATE_TEST_SUITE_P(Serial, BothWays, testing::Values(uint8_t(1), uint8_t(2)),
                         [](const auto& info) { return info.param == 1 ? "Fossil" : "Uart"; });

// The receive ring never overflows: once it is nearly full the driver drops
// RTS and the rest waits on the line until the door reads.
TEST_F(DriverTest, AFullReceiveRingHoldsTheLineBack)
{
    open_uart();
    std::string typed;
    for (int i = 0; i < 300; ++i) typed += char('A' + i % 26);
    ASSERT_EQ(write(caller_fd, typed.data(), typed.size()), ssize_t(typed.size()));
    idle_wait();
    idle_wait();
    EXPECT_LE(uart_way_state().rx_ring.count, 256);
    EXPECT_TRUE(uart_way_state().receive_held);
    std::string got;
    for (int i = 0; i < 100 && got.size() < typed.size(); ++i) {
        while (serial_inbound_pending()) got += char(serial_get_char());
        idle_wait();
    }
    EXPECT_EQ(got, typed);
    EXPECT_FALSE(uart_way_state().receive_held);
}

}  // namespace
