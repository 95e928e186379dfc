// The host FOSSIL driver: its buffers sit between the serial driver's calls
// and the caller's line; the idle wait and every call move bytes between
// them without waiting.
#include "platform/pc/fossil.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/host/clock.h"
#include "platform/host/idle.h"
#include "platform/host/line.h"
#include "platform/host/little_endian.h"

namespace vesk {

namespace {

struct Fossil {
    bool installed = true;
    bool active = false;          // initialised and not yet de-initialised
    std::vector<uint8_t> out;     // bytes for the caller, from out_start on
    size_t out_start = 0;
    std::deque<uint8_t> in;       // bytes from the caller
    // The carrier and received-data bits of the last status and the
    // millisecond of the coarse clock they were asked in (-1: none since
    // the last other call or serving of the buffers).
    uint8_t line_bits = 0;
    int64_t line_bits_ms = -1;
};

Fossil fossil;

size_t out_count() { return fossil.out.size() - fossil.out_start; }

bool flush_out()
{
    if (out_count() == 0) return false;
    size_t n = line_write_some(fossil.out.data() + fossil.out_start, out_count());
    fossil.out_start += n;
    if (fossil.out_start == fossil.out.size()) {
        fossil.out.clear();
        fossil.out_start = 0;
    }
    return n > 0;
}

bool take_in()
{
    bool moved = false;
    uint8_t buffer[256];
    while (fossil.in.size() < fossil_receive_buffer_size) {
        size_t room = fossil_receive_buffer_size - fossil.in.size();
        size_t n = line_read(buffer, room < sizeof buffer ? room : sizeof buffer);
        if (n == 0) break;
        fossil.in.insert(fossil.in.end(), buffer, buffer + n);
        moved = true;
    }
    line_hold_input(fossil.in.size() >= fossil_receive_buffer_size);
    return moved;
}

bool pump()
{
    fossil.line_bits_ms = -1;
    if (!fossil.active) return false;
    bool sent = flush_out();
    bool received = take_in();
    return sent || received;
}

int idle_write_fd() { return out_count() ? line_output_fd() : -1; }
const IdleDevice idle_device = {pump, idle_write_fd};

// Takes up to length bytes into the transmit buffer; how many.
size_t queue_out(const uint8_t* bytes, size_t length)
{
    if (fossil.out_start > fossil_transmit_buffer_size / 2) {
        fossil.out.erase(fossil.out.begin(), fossil.out.begin() + long(fossil.out_start));
        fossil.out_start = 0;
    }
    size_t room = fossil_transmit_buffer_size - out_count();
    size_t n = length < room ? length : room;
    fossil.out.insert(fossil.out.end(), bytes, bytes + n);
    return n;
}

// Sends the transmit buffer, waiting for the line as line_write does.
void send_all()
{
    if (out_count()) line_write(fossil.out.data() + fossil.out_start, out_count());
    fossil.out.clear();
    fossil.out_start = 0;
}

// Received data and carrier are asked of the line, unless nothing has
// called the driver or served its buffers since the last status in the same
// millisecond: then that status's answer stands (the line looks at its
// input at most once a tick, so asking again finds the same).
uint16_t status()
{
    const int64_t now = clock_instance().steady_coarse_ms();
    const bool asked = fossil.line_bits_ms == now;
    uint8_t ah = 0;
    if (!asked) {
        pump();
        if (!fossil.in.empty() || line_input_waiting()) ah |= 0x01;
    } else {
        ah |= fossil.line_bits & 0x01;
    }
    if (out_count() < fossil_transmit_buffer_size) ah |= 0x20;
    if (out_count() == 0 && !line_output_pending()) ah |= 0x40;
    uint8_t al = 0x08;
    if (!asked) {
        if (line_carrier()) al |= 0x80;
        fossil.line_bits = uint8_t((ah & 0x01) | (al & 0x80));
        fossil.line_bits_ms = now;
    } else {
        al |= fossil.line_bits & 0x80;
    }
    return uint16_t(ah << 8 | al);
}

void set_rate(uint8_t code)
{
    static const uint32_t rates[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
    line_set_speed(rates[code >> 5]);
}

void drop_buffers()
{
    fossil.out.clear();
    fossil.out_start = 0;
    fossil.in.clear();
}

// Function 1Bh: the structure, cut at the size asked for.
uint16_t driver_information(uint8_t* info, uint16_t size)
{
    if (!info) return 0;
    pump();
    uint8_t all[fossil_info_size] = {};
    le_put_u16(all, fossil_info_size);
    all[2] = 5;  // FOSSIL revision level
    all[3] = 1;  // driver revision
    le_put_u16(all + 8, fossil_receive_buffer_size);
    le_put_u16(all + 10, uint16_t(fossil_receive_buffer_size - fossil.in.size()));
    le_put_u16(all + 12, fossil_transmit_buffer_size);
    // The bytes the line has gathered and not yet written count as held.
    const size_t held = std::min<size_t>(fossil_transmit_buffer_size, out_count() + line_output_held());
    le_put_u16(all + fossil_info_transmit_free, uint16_t(fossil_transmit_buffer_size - held));
    all[16] = 80;
    all[17] = 25;
    const size_t n = size < fossil_info_size ? size : fossil_info_size;
    for (size_t i = 0; i < n; ++i) info[i] = all[i];
    return uint16_t(n);
}

uint8_t receive_waiting()
{
    // Waits while the caller is there; a lost carrier ends the wait with 0.
    while (fossil.active) {
        if (fossil.in.empty()) pump();
        if (!fossil.in.empty()) {
            uint8_t b = fossil.in.front();
            fossil.in.pop_front();
            return b;
        }
        if (!line_carrier()) break;
        idle_wait();
    }
    return 0;
}

}  // namespace

void fossil_int14(FossilRegisters& r)
{
    if (!fossil.installed) return;
    const uint8_t ah = uint8_t(r.ax >> 8), al = uint8_t(r.ax & 0xFF);
    // Any call but a status may change what a status finds.
    if (ah != 0x03) fossil.line_bits_ms = -1;
    switch (ah) {
    case 0x04:
        if (!fossil.active) {
            line_open();
            drop_buffers();
            fossil.active = true;
            idle_add_device(&idle_device);
        }
        r.ax = 0x1954;
        r.bx = 0x051B;  // revision 5, highest function 1Bh
        return;
    case 0x05:
        if (!fossil.active) return;
        send_all();
        drop_buffers();
        idle_remove_device(&idle_device);
        fossil.active = false;
        line_close();
        return;
    case 0x00:
        set_rate(al);
        r.ax = status();
        return;
    case 0x03: r.ax = status(); return;
    case 0x06:
        if (al == 0) send_all();  // what was sent goes out before the line drops
        line_set_dtr(al != 0);
        return;
    case 0x09:
        fossil.out.clear();
        fossil.out_start = 0;
        line_purge_output();
        return;
    case 0x0A:
        fossil.in.clear();
        line_purge_input();
        return;
    case 0x02: r.ax = receive_waiting(); return;
    case 0x0B: {
        uint8_t b = al;
        r.ax = fossil.active && queue_out(&b, 1) == 1 ? 1 : 0;
        pump();
        return;
    }
    case 0x19: {
        size_t n = fossil.active && r.es_di ? queue_out(r.es_di, r.cx) : 0;
        r.ax = uint16_t(n);
        pump();
        return;
    }
    case 0x1B: r.ax = driver_information(r.info, r.cx); return;
    default: return;
    }
}

void fossil_set_installed(bool installed)
{
    if (fossil.active) idle_remove_device(&idle_device);
    fossil = Fossil{};
    fossil.installed = installed;
}

}  // namespace vesk
