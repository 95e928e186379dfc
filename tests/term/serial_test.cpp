// The serial stand-in: opening applies the locked baud rate and the forced
// port before the device is opened; without a device the line is silent.
#include "serial/serial.h"

#include "tests/term/term_fixture.h"

namespace {

class SerialTest : public TermTest {};

TEST_F(SerialTest, OpeningAppliesTheLockedRateAndForcedPort)
{
    const struct {
        uint32_t baud;
        uint32_t locked;
        uint16_t disable_flags;
        uint8_t forced_port;
        uint32_t baud_after;
        uint8_t port_after;
        int opens;
    } cases[] = {
        {2400, 1, 0, 0xFF, 2400, 1, 1},
        {2400, 38400, 0, 0xFF, 38400, 1, 1},
        {0, 38400, 0, 0xFF, 0, 1, 0},
        {0, 38400, 0x08, 0xFF, 38400, 1, 1},
        {0, 1, 0x08, 3, 0, 3, 0},
        {9600, 1, 0, 2, 9600, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.baud << " " << c.locked);
        door.baud_rate = c.baud;
        door.port_number = 1;
        door.disable_flags = c.disable_flags;
        door_rt.locked_baud = c.locked;
        door_rt.forced_port = c.forced_port;
        line.opens = 0;
        line.closes = 0;
        serial_open();
        EXPECT_EQ(door.baud_rate, c.baud_after);
        EXPECT_EQ(door.port_number, c.port_after);
        EXPECT_EQ(line.opens, c.opens);
        serial_close();
        EXPECT_EQ(line.closes, c.opens);
    }
}

TEST_F(SerialTest, WithoutADeviceTheLineIsSilent)
{
    serial_install_device(nullptr);
    serial_open();
    EXPECT_EQ(serial_carrier(), 0);
    EXPECT_FALSE(serial_inbound_pending());
    EXPECT_FALSE(serial_outbound_pending());
    EXPECT_EQ(serial_get_char(), 0);
    serial_send_char('x');
    serial_send_buffer(reinterpret_cast<const uint8_t*>("ab"), 2);
    serial_set_dtr(0);
    serial_close();
}

TEST_F(SerialTest, OperationsReachTheDevice)
{
    line.inbound = {'h', 'i'};
    EXPECT_TRUE(serial_inbound_pending());
    EXPECT_EQ(serial_get_char(), 'h');
    serial_clear_inbound();
    EXPECT_FALSE(serial_inbound_pending());
    serial_send_char('a');
    serial_send_buffer(reinterpret_cast<const uint8_t*>("bc"), 2);
    serial_send_buffer(reinterpret_cast<const uint8_t*>("zz"), 0);
    EXPECT_EQ(line.sent, "abc");
}

}  // namespace
