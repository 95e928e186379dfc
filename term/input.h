// Keys from both sides through one input buffer marked with each key's
// source, line input, answers from a set, line control, the time-slice
// release and the transmitter drain.
#pragma once

#include <cstdint>

#include "term/keys.h"

void door_buffer_key(uint8_t key, uint8_t source_local);
extern "C" uint8_t door_fetch_key();
extern "C" uint8_t door_get_key(uint8_t wait);
// A key byte as door_get_key gives it, waiting at most timeout_ms on the
// steady clock (a negative time waits for ever, 0 not at all); door_no_key
// when none came.
extern "C" int door_get_key_ms(int32_t timeout_ms);
// A key as a code of term/keys.h, waiting as door_get_key_ms does: the
// caller's cursor and function key sequences (ANSI, VT100, xterm; whole or
// split over reads) and the sysop's extended keys give the same codes. An
// Escape from the caller is the Escape key once the line has stayed quiet
// for escape_quiet_ms, or when the byte after it starts no sequence; a
// sequence of no known key is passed over.
extern "C" int door_get_ext_key(int32_t timeout_ms);
extern "C" void door_clear_input();
extern "C" void door_input_str(char* buffer, uint16_t max_length, uint8_t lowest, uint8_t highest);
extern "C" char door_get_answer(const char* allowed);
extern "C" int door_carrier();
extern "C" void door_set_dtr(uint8_t raise);
extern "C" void door_release_slice();
extern "C" void door_wait_drain(uint16_t limit_ticks);

// Empties the input buffer's indices (start-up allocates the arrays).
void door_input_reset();
