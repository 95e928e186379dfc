// The serial port as the rest of the door sees it: a stand-in device when
// one is installed, otherwise the FOSSIL way or the UART way as chosen at
// open.
#include "serial/serial.h"

#include <string>

#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/line.h"
#include "platform/process.h"
#include "serial/fossil_way.h"
#include "serial/uart_way.h"
#include "serial/waits.h"

namespace {

SerialDevice* device = nullptr;
SerialDevice* opened_device = nullptr;
uint8_t method = 0;  // 0 closed, 1 FOSSIL, 2 UART
SerialWaits waits;

bool fossil() { return method == 1; }

}  // namespace

void serial_install_device(SerialDevice* d) { device = d; }

void serial_install_waits(const SerialWaits& w) { waits = w; }

void serial_run_kernel()
{
    if (waits.kernel) waits.kernel();
}

RoomWait::RoomWait()
{
    if (waits.kernel_running && waits.kernel_running())
        until_ms_ = clock_instance().steady_ms() + serial_held_wait_ms;
}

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
    default: return "";
    }
}

SerialOpenError serial_open(SerialSettings& settings)
{
    if (settings.baud_rate == 0 || method != 0 || opened_device) return SerialOpenError::none;
    if (device) {
        opened_device = device;
        opened_device->open();
        return SerialOpenError::none;
    }
    // A line that cannot be used ends the door at once, saying why: the
    // session has not begun, and it would otherwise look like a hang-up.
    if (!line_open()) {
        std::string message = std::string(line_open_error()) + "\n";
        host_print_error(message.c_str());
        host_exit(1);
    }
    if (!settings.fossil_disabled && fossil_way_open(settings)) {
        method = settings.port_method = 1;
        return SerialOpenError::none;
    }
    SerialOpenError error = uart_way_open(settings);
    if (error == SerialOpenError::none)
        method = settings.port_method = 2;
    else
        line_close();
    return error;
}

void serial_close()
{
    if (opened_device) {
        opened_device->close();
        opened_device = nullptr;
        return;
    }
    // The FOSSIL driver drains its own buffer as it is de-initialised.
    if (method == 1) fossil_way_close();
    if (method == 2) {
        serial_drain(serial_no_limit);
        uart_way_close();
    }
    method = 0;
}

int serial_carrier()
{
    if (device) return device->carrier() ? 1 : 0;
    if (method == 0) return 0;
    return (fossil() ? fossil_way_carrier() : uart_way_carrier()) ? 1 : 0;
}

void serial_set_dtr(int raise)
{
    if (device) return device->set_dtr(raise != 0);
    if (method == 0) return;
    fossil() ? fossil_way_set_dtr(raise != 0) : uart_way_set_dtr(raise != 0);
}

bool serial_outbound_pending()
{
    if (device) return device->outbound_pending();
    if (method == 0) return false;
    return fossil() ? fossil_way_outbound_pending() : uart_way_outbound_pending();
}

namespace {

// Bytes on their way out, as far as the way can tell (0 for a stand-in).
uint32_t outbound_count()
{
    if (device || method == 0) return 0;
    return fossil() ? fossil_way_outbound_count() : uart_way_outbound_count();
}

}  // namespace

void serial_drain(uint32_t limit_ms)
{
    const int64_t start = clock_instance().steady_ms();
    int64_t moved_at = start;
    uint32_t count = outbound_count();
    while (serial_outbound_pending() && serial_carrier()) {
        const int64_t now = clock_instance().steady_ms();
        if (limit_ms != serial_no_limit && now - start >= int64_t(limit_ms)) return;
        const uint32_t left = outbound_count();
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
    if (method == 0) return false;
    return fossil() ? fossil_way_inbound_pending() : uart_way_inbound_pending();
}

void serial_clear_outbound()
{
    if (device) return device->clear_outbound();
    if (method == 0) return;
    fossil() ? fossil_way_clear_outbound() : uart_way_clear_outbound();
}

void serial_clear_inbound()
{
    if (device) return device->clear_inbound();
    if (method == 0) return;
    fossil() ? fossil_way_clear_inbound() : uart_way_clear_inbound();
}

uint8_t serial_get_char()
{
    if (device) return device->get_char();
    if (method == 0) return 0;
    return fossil() ? fossil_way_get_char() : uart_way_get_char();
}

void serial_send_char(uint8_t ch)
{
    if (device) return device->send(&ch, 1);
    if (method == 0) return;
    fossil() ? fossil_way_send_char(ch) : uart_way_send_char(ch);
}

void serial_send_buffer(const uint8_t* bytes, uint16_t length)
{
    if (length == 0) return;
    if (device) return device->send(bytes, length);
    if (method == 0) return;
    fossil() ? fossil_way_send_buffer(bytes, length) : uart_way_send_buffer(bytes, length);
}
