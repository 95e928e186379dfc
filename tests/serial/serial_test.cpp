// The serial stand-in: the operations reach the installed device; without a
// device the driver drives the host's line.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "serial/serial.h"
#include "platform/host/idle.h"
#include "tests/serial/fake_line.h"

using namespace vesk;

namespace {

class SerialTest : public testing::Test {
protected:
    FakeLine line;

    void SetUp() override { serial_install_device(&line); }
    void TearDown() override
    {
        serial_close();
        serial_install_device(nullptr);
    }
};

TEST_F(SerialTest, WithoutADeviceTheDriverCarriesTheBytes)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::string setting = "fd:" + std::to_string(pair[0]);
    setenv("DOOR_LINE", setting.c_str(), 1);
    serial_install_device(nullptr);
    SerialSettings settings;
    settings.baud_rate = 9600;
    EXPECT_EQ(serial_open(settings), SerialOpenError::none);
    EXPECT_EQ(settings.port_method, uint8_t(SerialWay::fossil));  // the host's FOSSIL driver answers
    EXPECT_EQ(serial_carrier(), 1);
    serial_send_buffer(reinterpret_cast<const uint8_t*>("ab"), 2);
    idle_wait();  // the door waits: what it sent reaches the caller
    char got[4] = {};
    ASSERT_EQ(read(pair[1], got, sizeof got), 2);
    EXPECT_STREQ(got, "ab");
    ASSERT_EQ(write(pair[1], "k", 1), 1);
    idle_wait();  // the door waits and sees the key
    EXPECT_TRUE(serial_inbound_pending());
    EXPECT_EQ(serial_get_char(), 'k');
    close(pair[1]);  // the caller hangs up
    idle_wait();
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
