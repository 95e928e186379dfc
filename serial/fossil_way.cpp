// The FOSSIL way of the serial driver.
#include "serial/fossil_way.h"

#include "platform/pc/fossil.h"
#include "platform/host/little_endian.h"
#include "serial/waits.h"

namespace vesk {

namespace {

// Set at the start of fossil_way_open, even when that open then fails, and put into DX by the
// calls that follow, so the open has to come first.
uint16_t port = 0;

// Packs the function number into AH and its argument into AL, so call(0x06, 1) sends AX = 0601h.
// The whole AX comes back, and each caller picks out the bits it needs.
uint16_t call(uint8_t ah, uint8_t al = 0)
{
    FossilRegisters r;
    r.ax = uint16_t(ah << 8 | al);
    r.dx = port;
    fossil_int14(r);
    return r.ax;
}

uint16_t status() { return call(0x03); }

// Rate codes of function 00h (8 data bits, no parity, 1 stop bit included).
struct RateCode {
    uint32_t rate;
    uint8_t code;
};
constexpr RateCode rate_codes[] = {
    {300, 0x43},  {600, 0x63},  {1200, 0x83},  {2400, 0xA3},
    {4800, 0xC3}, {9600, 0xE3}, {19200, 0x03}, {38400, 0x23},
};

}  // namespace

bool fossil_way_open(const SerialSettings& settings)
{
    port = settings.port_number;
    FossilRegisters r;
    r.ax = 0x0400;
    r.bx = 0;
    r.dx = port;
    fossil_int14(r);
    if (r.ax != 0x1954) return false;
    if (!settings.keep_fossil_rate) {
        // A rate that is not in the table matches nothing: no call is made, the driver keeps the
        // rate it had, and the open still succeeds.
        for (const RateCode& c : rate_codes)
            if (c.rate == settings.baud_rate) call(0x00, c.code);
    }
    return true;
}

void fossil_way_close() { call(0x05); }


bool fossil_way_carrier() { return status() & 0x0080; }

void fossil_way_set_dtr(bool raise) { call(0x06, raise ? 1 : 0); }

// The bit is set when the transmit buffer is empty, hence the negation.
bool fossil_way_outbound_pending() { return !(status() & 0x4000); }

uint32_t fossil_way_outbound_count()
{
    uint8_t info[fossil_info_size] = {};
    FossilRegisters r;
    r.ax = 0x1B00;
    r.cx = sizeof info;
    r.dx = port;
    r.info = info;
    fossil_int14(r);
    // AX tells how many bytes the driver filled in. An answer too short to reach the free-space
    // field counts as nothing waiting.
    if (r.ax < fossil_info_transmit_free + 2) return 0;
    const uint32_t size = le_get_u16(info + 12);
    const uint32_t free = le_get_u16(info + fossil_info_transmit_free);
    // With a size of 4096 and 4000 free, 96 bytes wait. The comparison keeps a free count above
    // the size from wrapping round to a huge number.
    return free < size ? size - free : 0;
}

bool fossil_way_inbound_pending() { return status() & 0x0100; }

void fossil_way_clear_outbound() { call(0x09); }

void fossil_way_clear_inbound() { call(0x0A); }

uint8_t fossil_way_get_char() { return uint8_t(call(0x02) & 0xFF); }

namespace {

// Giving up the time slice waits for the caller: only while the driver
// still has no room.
bool has_room() { return status() & 0x2000; }

}  // namespace

void fossil_way_send_char(uint8_t ch)
{
    RoomWait room;
    // A result of 0 means the driver did not take the byte, so it is offered again after each
    // round. When the wait gives up, the byte is dropped.
    while (call(0x0B, ch) == 0)
        if (!room.round(has_room)) return;
}

void fossil_way_send_buffer(const uint8_t* bytes, uint16_t length)
{
    RoomWait room;
    while (length > 0) {
        FossilRegisters r;
        r.ax = 0x1900;
        r.cx = length;
        r.dx = port;
        r.es_di = bytes;
        fossil_int14(r);
        // The driver may take only part of the block. The cap keeps length from wrapping below
        // zero if it reports more than it was offered.
        uint16_t taken = r.ax < length ? r.ax : length;
        bytes += taken;
        length = uint16_t(length - taken);
        // The length is tested first so that a finished block does not sit through a round of
        // waiting.
        if (length == 0 || !room.round(has_room)) break;
    }
}

}  // namespace vesk
