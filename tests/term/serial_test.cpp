// The serial stand-in: opening applies the locked baud rate and the forced
// port before the device is opened; without a device the host line is used.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "door/init.h"
#include "serial/serial.h"

#include "tests/term/term_fixture.h"

namespace {

// Checks the serial calls at two levels: against the fixture's line object, which counts opens and
// closes and records the bytes, and against a real socket pair once that device is removed.
// Opening through the door also settles door.baud_rate and door.port_number first.
class SerialTest : public TermTest {};

TEST_F(SerialTest, OpeningAppliesTheLockedRateAndForcedPort)
{
    // A locked rate of 1 and a forced port of 0xFF change nothing. A locked rate replaces a remote
    // caller's rate, but rate 0 stays local unless flag 0x08 is set, as the third and fourth cases
    // show. The port is set even when nothing is opened, and a close reaches the device only after
    // an open.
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
        door_open_serial_port();
        EXPECT_EQ(door.baud_rate, c.baud_after);
        EXPECT_EQ(door.port_number, c.port_after);
        EXPECT_EQ(line.opens, c.opens);
        serial_close();
        EXPECT_EQ(line.closes, c.opens);
    }
}

// DOOR_LINE must name the descriptor before serial_open. Closing the far end of the pair is what
// drops the carrier.
TEST_F(SerialTest, WithoutADeviceTheHostLineCarriesTheBytes)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::string setting = "fd:" + std::to_string(pair[0]);
    setenv("DOOR_LINE", setting.c_str(), 1);
    serial_install_device(nullptr);
    serial_open(9600);
    EXPECT_EQ(serial_carrier(), 1);
    serial_send_buffer(reinterpret_cast<const uint8_t*>("ab"), 2);
    char got[4] = {};
    ASSERT_EQ(read(pair[1], got, sizeof got), 2);
    EXPECT_STREQ(got, "ab");
    ASSERT_EQ(write(pair[1], "k", 1), 1);
    EXPECT_TRUE(serial_inbound_pending());
    EXPECT_EQ(serial_get_char(), 'k');
    close(pair[1]);  // the caller hangs up
    EXPECT_EQ(serial_carrier(), 0);
    serial_close();
    close(pair[0]);
    unsetenv("DOOR_LINE");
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
