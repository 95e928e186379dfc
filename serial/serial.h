// The serial port driver as the rest of the door sees it. The port is
// driven one of two ways, chosen at open: through the FOSSIL driver of
// interrupt 14h when one answers (and is wanted), or directly through the
// UART with its own interrupt handler and rings. The operations are used
// only while the session is remote (baud_rate not 0).
//
// The driver knows nothing of the layers above it: the settings come in a
// SerialSettings record, fatal open errors go back as values, and the
// waits call the kernel and the time-slice release through hooks that the
// runtime installs at start-up. Tests install a stand-in device the same
// way, to see exactly what the caller gets.
#pragma once

#include <cstdint>

namespace vesk {

// A stand-in for the port (tests, benchmarks): every operation goes to it.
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

// Installs the stand-in (nullptr: the driver itself).
void serial_install_device(SerialDevice* device);

// What the waits of the driver call: the session kernel, so that carrier
// loss and the caller's time are watched, and the release of the time
// slice. Null members do nothing (kernel) or take the host's idle wait.
// A wait for room inside a kernel run (kernel_running true) cannot run the
// kernel, whose duties would stop while a caller takes nothing: it gives up
// after serial_held_wait_ms and drops the rest of what it was to send.
struct SerialWaits {
    void (*kernel)() = nullptr;
    void (*release_slice)() = nullptr;
    bool (*kernel_running)() = nullptr;
};
constexpr uint32_t serial_held_wait_ms = 500;
void serial_install_waits(const SerialWaits& waits);

// The settings the port is opened with. serial_open writes back what it
// settles: the default IRQ, a trigger size changed to 4, the ring sizes
// that 0 stands for, and port_method (the SerialWay taken).
// How the port is driven: not at all, through the FOSSIL driver, or through
// the UART itself.
enum class SerialWay : uint8_t { none = 0, fossil = 1, uart = 2 };

struct SerialSettings {
    uint32_t baud_rate = 0;        // 0: local session, nothing is opened
    uint8_t port_number = 0;       // 0 = COM1
    uint16_t port_address = 0;     // 0: from the BIOS table
    uint8_t port_irq = 0;          // 0 or above 15: the port's default
    uint16_t receive_buffer_size = 0;
    uint16_t transmit_buffer_size = 0;
    uint8_t fifo_disabled = 0;
    uint8_t fifo_trigger_size = 0;
    uint8_t fossil_disabled = 0;
    bool keep_fossil_rate = false;  // leave the FOSSIL driver's rate as it is
    uint8_t port_method = 0;
};

// no_line: the line the host gives (DOOR_LINE) cannot be used.
enum class SerialOpenError { none, no_memory, no_address, no_uart, no_line };
// The critical-error line of a fatal open error, for standard output (for
// no_line, the reason, for standard error).
const char* serial_open_error_text(SerialOpenError error);

// Opens the port; a fatal error opens nothing and is returned.
SerialOpenError serial_open(SerialSettings& settings);
// Puts back everything the open found and releases the rings. What was sent
// goes to the caller first, as serial_drain says, without a time limit.
void serial_close();
int serial_carrier();
void serial_set_dtr(int raise);
bool serial_outbound_pending();
// Waits until what was sent has gone to the caller, for at most limit_ms
// (serial_no_limit: as long as it takes), and gives up on a caller who takes
// nothing for serial_stall_limit_ms: a session that ends does not wait long
// on a caller who has stopped reading.
void serial_drain(uint32_t limit_ms);
constexpr uint32_t serial_no_limit = UINT32_MAX;
constexpr uint32_t serial_stall_limit_ms = 3000;
bool serial_inbound_pending();
void serial_clear_outbound();
void serial_clear_inbound();
uint8_t serial_get_char();
void serial_send_char(uint8_t ch);
// Returns once every byte has been handed over.
void serial_send_buffer(const uint8_t* bytes, uint16_t length);

}  // namespace vesk
