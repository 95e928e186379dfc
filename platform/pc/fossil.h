// The host's FOSSIL driver: interrupt 14h as the serial driver calls it,
// over the caller's line (platform/host/line.h), with a transmit and a receive
// buffer of its own. Functions (AH): 00h set the rate, 02h receive with
// wait, 03h status, 04h initialise (answers 1954h), 05h de-initialise,
// 06h DTR, 09h purge output, 0Ah purge input, 0Bh transmit without wait,
// 19h block write without wait, 1Bh driver information (the buffers' sizes
// and free bytes, into info, CX bytes at most; AX the bytes given). Any
// other function changes nothing.
//
// Status word: AH bit 0 received data waiting, bit 5 room in the transmit
// buffer, bit 6 transmit buffer and line empty; AL bit 3 always set, bit 7
// carrier. Bytes that do not fit the receive buffer wait on the line, so
// input never overruns.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

struct FossilRegisters {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    const uint8_t* es_di = nullptr;  // ES:DI of the block write
    uint8_t* info = nullptr;         // ES:DI of the driver information
};

// The driver information of function 1Bh, by offset: the structure's size
// (word), the FOSSIL revision level and the driver's revision (bytes),
// the identification (far pointer), then words for the receive buffer's
// size and free bytes and the transmit buffer's size and free bytes, then
// the screen's width and height and the rate code (bytes).
constexpr size_t fossil_info_size = 19;
constexpr size_t fossil_info_transmit_free = 14;

void fossil_int14(FossilRegisters& registers);

constexpr size_t fossil_transmit_buffer_size = 8192;
constexpr size_t fossil_receive_buffer_size = 2048;

// For tests: a PC with or without a FOSSIL driver loaded (loaded unless
// told), which also drops what the buffers hold.
void fossil_set_installed(bool installed);

}  // namespace vesk
