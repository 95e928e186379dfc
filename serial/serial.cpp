// The serial port as the rest of the door sees it, forwarding every
// operation to the installed SerialDevice, or by default to the caller's
// line of the host. A local session (speed 0) never opens the line.
#include "serial/serial.h"

#include <string>

#include "platform/line.h"
#include "platform/process.h"

namespace {

// The host's line (DOOR_LINE) as a serial device.
class HostLine : public SerialDevice {
public:
    // A line that cannot be used ends the door at once, saying why: the
    // session has not begun, and it would otherwise look like a hang-up.
    void open() override
    {
        if (!line_open()) {
            std::string message = std::string(line_open_error()) + "\n";
            host_print_error(message.c_str());
            host_exit(1);
        }
        line_set_speed(baud_rate_);
    }
    void close() override { line_close(); }
    bool carrier() override { return line_carrier(); }
    void set_dtr(bool raise) override { line_set_dtr(raise); }
    bool outbound_pending() override { return line_output_pending(); }
    bool inbound_pending() override { return line_input_waiting(); }
    void clear_outbound() override { line_purge_output(); }
    void clear_inbound() override { line_purge_input(); }
    uint8_t get_char() override
    {
        uint8_t ch = 0;
        return line_read(&ch, 1) == 1 ? ch : 0;
    }
    void send(const uint8_t* bytes, uint16_t length) override { line_write(bytes, length); }

    uint32_t baud_rate_ = 0;
};

HostLine host_line;
SerialDevice* installed = &host_line;
SerialDevice* opened = nullptr;  // the device serial_open opened

}  // namespace

void serial_install_device(SerialDevice* device) { installed = device ? device : &host_line; }

void serial_open(uint32_t baud_rate)
{
    if (baud_rate == 0 || opened) return;
    host_line.baud_rate_ = baud_rate;
    opened = installed;
    opened->open();
}

void serial_close()
{
    if (!opened) return;
    opened->close();
    opened = nullptr;
}

int serial_carrier() { return installed && installed->carrier() ? 1 : 0; }

void serial_set_dtr(int raise)
{
    if (installed) installed->set_dtr(raise != 0);
}

bool serial_outbound_pending() { return installed && installed->outbound_pending(); }

bool serial_inbound_pending() { return installed && installed->inbound_pending(); }

void serial_clear_outbound()
{
    if (installed) installed->clear_outbound();
}

void serial_clear_inbound()
{
    if (installed) installed->clear_inbound();
}

uint8_t serial_get_char() { return installed ? installed->get_char() : 0; }

void serial_send_char(uint8_t ch)
{
    if (installed) installed->send(&ch, 1);
}

void serial_send_buffer(const uint8_t* bytes, uint16_t length)
{
    if (installed && length != 0) installed->send(bytes, length);
}
