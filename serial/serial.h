// The serial port driver as the rest of the door sees it. The operations are
// used only while the session is remote (baud_rate not 0).
//
// Until the driver itself is built, the operations go to a SerialDevice: by
// default the host's line (platform/line.h, DOOR_LINE). Tests install a
// recorder to see exactly what the caller gets.
#pragma once

#include <cstdint>

class SerialDevice {
public:
    virtual ~SerialDevice() = default;
    virtual void open() {}
    virtual void close() {}
    virtual bool carrier() = 0;
    virtual void set_dtr(bool raise) = 0;
    virtual bool outbound_pending() = 0;
    virtual bool inbound_pending() = 0;
    virtual void clear_outbound() = 0;
    virtual void clear_inbound() = 0;
    virtual uint8_t get_char() = 0;
    virtual void send(const uint8_t* bytes, uint16_t length) = 0;
};

// Installs the device the operations use (nullptr: the host's line).
void serial_install_device(SerialDevice* device);

// Opens the port at the speed; a speed of 0 (a local session) opens nothing.
void serial_open(uint32_t baud_rate);
// Closes the port when it is open.
void serial_close();
int serial_carrier();
void serial_set_dtr(int raise);
bool serial_outbound_pending();
bool serial_inbound_pending();
void serial_clear_outbound();
void serial_clear_inbound();
uint8_t serial_get_char();
void serial_send_char(uint8_t ch);
void serial_send_buffer(const uint8_t* bytes, uint16_t length);
