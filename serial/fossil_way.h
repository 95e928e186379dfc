// The FOSSIL way: every operation is a call of interrupt 14h with the port
// number in DX.
#pragma once

#include <cstdint>

#include "serial/serial.h"

namespace vesk {

// Initialises the driver; false when no driver answers 1954h. Sets the
// rate from the rate-code table unless it is to be kept.
bool fossil_way_open(const SerialSettings& settings);
void fossil_way_close();
bool fossil_way_carrier();
void fossil_way_set_dtr(bool raise);
bool fossil_way_outbound_pending();
// Bytes in the driver's transmit buffer (function 1Bh).
uint32_t fossil_way_outbound_count();
bool fossil_way_inbound_pending();
void fossil_way_clear_outbound();
void fossil_way_clear_inbound();
uint8_t fossil_way_get_char();
void fossil_way_send_char(uint8_t ch);
void fossil_way_send_buffer(const uint8_t* bytes, uint16_t length);

}  // namespace vesk
