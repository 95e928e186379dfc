// The serial port as the rest of the door sees it, forwarding every
// operation to the installed SerialDevice. Opening applies the locked baud
// rate and the forced port first, so a local session never opens the line.
#include "serial/serial.h"

#include "door/control.h"

namespace {
SerialDevice* installed = nullptr;
}

void serial_install_device(SerialDevice* device) { installed = device; }

void serial_open()
{
    if (door_rt.locked_baud != 1 && ((door.disable_flags & 0x08) || door.baud_rate != 0))
        door.baud_rate = door_rt.locked_baud;
    if (door_rt.forced_port != 0xFF) door.port_number = door_rt.forced_port;
    if (door.baud_rate == 0) return;
    if (installed) installed->open();
}

void serial_close()
{
    if (door.baud_rate == 0) return;
    if (installed) installed->close();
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
