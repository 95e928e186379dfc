// The serial port as the rest of the door sees it: a stand-in device when
// one is installed, otherwise the FOSSIL way or the UART way as chosen at
// open.
#include "serial/serial.h"

#include "platform/host/clock.h"
#include "platform/host/idle.h"
#include "platform/host/line.h"
#include "serial/fossil_way.h"
#include "serial/uart_way.h"
#include "serial/waits.h"

namespace vesk {

namespace {

// One way of driving the port, as a record of its operations.
struct Way {
    SerialWay name;
    void (*close)();
    bool (*carrier)();
    void (*set_dtr)(bool raise);
    bool (*outbound_pending)();
    uint32_t (*outbound_count)();
    bool (*inbound_pending)();
    void (*clear_outbound)();
    void (*clear_inbound)();
    uint8_t (*get_char)();
    void (*send_char)(uint8_t ch);
    void (*send_buffer)(const uint8_t* bytes, uint16_t length);
};

// The FOSSIL driver drains its own buffer as it is de-initialised; the
// UART way sends its ring out first.
void uart_close_drained()
{
    // The drain has to run while way is still set and the UART is still working. With way null,
    // serial_outbound_pending would report nothing left and the wait would end at once.
    serial_drain(serial_no_limit);
    uart_way_close();
}

constexpr Way fossil_way{SerialWay::fossil,           fossil_way_close,
                         fossil_way_carrier,          fossil_way_set_dtr,
                         fossil_way_outbound_pending, fossil_way_outbound_count,
                         fossil_way_inbound_pending,  fossil_way_clear_outbound,
                         fossil_way_clear_inbound,    fossil_way_get_char,
                         fossil_way_send_char,        fossil_way_send_buffer};
constexpr Way uart_way{SerialWay::uart,           uart_close_drained,
                       uart_way_carrier,          uart_way_set_dtr,
                       uart_way_outbound_pending, uart_way_outbound_count,
                       uart_way_inbound_pending,  uart_way_clear_outbound,
                       uart_way_clear_inbound,    uart_way_get_char,
                       uart_way_send_char,        uart_way_send_buffer};

SerialDevice* device = nullptr;
SerialDevice* opened_device = nullptr;
const Way* way = nullptr;  // null while the port is closed
SerialWaits waits;

}  // namespace

void serial_install_device(SerialDevice* d) { device = d; }

void serial_install_waits(const SerialWaits& w) { waits = w; }

void serial_run_kernel()
{
    if (waits.kernel) waits.kernel();
}

// Sets a deadline only when the wait begins inside a kernel run: one begun at 10000 ms gives up
// from 10500 ms on. Outside a kernel run, until_ms_ keeps its initial value.
RoomWait::RoomWait()
{
    if (waits.kernel_running && waits.kernel_running())
        until_ms_ = clock_instance().steady_ms() + serial_held_wait_ms;
}

// True means "try again", not that there is room. The deadline is tested before the kernel hook
// runs, and room is asked for after it, so the time slice is given away only if the driver is
// still full by then.
bool RoomWait::round(bool (*has_room)())
{
    if (until_ms_ >= 0 && clock_instance().steady_ms() >= until_ms_) return false;
    serial_run_kernel();
    if (!has_room()) serial_release_slice();
    return true;
}

void serial_release_slice()
{
    if (waits.release_slice)
        waits.release_slice();
    else
        idle_wait();
}

const char* serial_open_error_text(SerialOpenError error)
{
    switch (error) {
    case SerialOpenError::no_memory: return "Critical Error [RavoDodoz]: Not enough memory.\n";
    case SerialOpenError::no_address: return "Critical Error [RavoDodoz]: Serial port address unknown.\n";
    case SerialOpenError::no_uart:
        return "Critical Error [RavoDodoz]: No UART at specified port address.\n";
    case SerialOpenError::no_line: return line_open_error();
    case SerialOpenError::none: break;
    }
    return "";
}

SerialOpenError serial_open(SerialSettings& settings)
{
    // A local session and a port that is already open both return none with the settings
    // untouched, so none alone does not prove that this call opened anything.
    if (settings.baud_rate == 0 || way || opened_device) return SerialOpenError::none;
    if (device) {
        opened_device = device;
        opened_device->open();
        return SerialOpenError::none;
    }
    if (!line_open()) return SerialOpenError::no_line;
    // A FOSSIL driver that is disabled or does not answer is no error: the UART is tried next, and
    // only its failure is returned to the caller.
    if (!settings.fossil_disabled && fossil_way_open(settings)) {
        way = &fossil_way;
    } else if (SerialOpenError error = uart_way_open(settings); error == SerialOpenError::none) {
        way = &uart_way;
    } else {
        // The line was opened before either way was tried, so it is closed again when both fail.
        line_close();
        return error;
    }
    settings.port_method = uint8_t(way->name);
    return SerialOpenError::none;
}

void serial_close()
{
    if (opened_device) {
        opened_device->close();
        opened_device = nullptr;
        return;
    }
    // The close runs before way is cleared because the UART's close still drains through the
    // serial functions, which look at way.
    if (way) way->close();
    way = nullptr;
}

int serial_carrier()
{
    if (device) return device->carrier() ? 1 : 0;
    return way && way->carrier() ? 1 : 0;
}

void serial_set_dtr(int raise)
{
    if (device) return device->set_dtr(raise != 0);
    if (way) way->set_dtr(raise != 0);
}

bool serial_outbound_pending()
{
    if (device) return device->outbound_pending();
    return way ? way->outbound_pending() : false;
}

namespace {

// Bytes on their way out, as far as the way can tell (0 for a stand-in).
uint32_t outbound_count()
{
    return device || !way ? 0 : way->outbound_count();
}

}  // namespace

// Ends when nothing is pending, the carrier drops, the limit passes or the count stands still too
// long. If the count goes from 96 to 40 at 2000 ms and then stays there, the wait ends at about
// 5000 ms, even with serial_no_limit.
void serial_drain(uint32_t limit_ms)
{
    const int64_t start = clock_instance().steady_ms();
    int64_t moved_at = start;
    uint32_t count = outbound_count();
    while (serial_outbound_pending() && serial_carrier()) {
        const int64_t now = clock_instance().steady_ms();
        // serial_no_limit is tested by itself, so it is not taken as a length of time. A limit of
        // 0 returns on the first pass if bytes are still pending.
        if (limit_ms != serial_no_limit && now - start >= int64_t(limit_ms)) return;
        const uint32_t left = outbound_count();
        // Any change counts as movement, a rise as well as a fall, and restarts the stall time.
        if (left != count) {
            count = left;
            moved_at = now;
        } else if (now - moved_at >= int64_t(serial_stall_limit_ms)) {
            return;
        }
        serial_release_slice();
    }
}

bool serial_inbound_pending()
{
    if (device) return device->inbound_pending();
    return way ? way->inbound_pending() : false;
}

void serial_clear_outbound()
{
    if (device) return device->clear_outbound();
    if (way) way->clear_outbound();
}

void serial_clear_inbound()
{
    if (device) return device->clear_inbound();
    if (way) way->clear_inbound();
}

uint8_t serial_get_char()
{
    if (device) return device->get_char();
    // A closed port gives 0, which looks the same as a received NUL; serial_inbound_pending tells
    // the two apart.
    return way ? way->get_char() : 0;
}

void serial_send_char(uint8_t ch)
{
    if (device) return device->send(&ch, 1);
    if (way) way->send_char(ch);
}

void serial_send_buffer(const uint8_t* bytes, uint16_t length)
{
    if (length == 0) return;
    if (device) return device->send(bytes, length);
    if (way) way->send_buffer(bytes, length);
}

}  // namespace vesk
