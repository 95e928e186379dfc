// Keys from both sides through one input buffer marked with each key's
// source, line input, answers from a set, line control, the time-slice
// release and the transmitter drain.
#pragma once

#include <cstdint>

#include "term/keys.h"

namespace vesk {

// Adds a key to the input buffer (the kernel's step); source_local 1 for the
// sysop's keyboard. A full buffer (255 keys) drops the newest key.
void door_buffer_key(uint8_t key, uint8_t source_local);
// How many more keys the input buffer takes (one slot stays free).
uint16_t door_input_room();
// The oldest buffered key byte, or 0 when none; never waits, runs no kernel.
extern "C" uint8_t door_fetch_key();
// The next key byte from either side (last_key_local says whose); with
// wait 0, 0 when none is there. The sysop's extended keys come as 0, then
// the scan code.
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
// Forgets the keys typed ahead, the line's received bytes with them.
extern "C" void door_clear_input();
// A line of at most max_length characters from lowest to highest into
// buffer, which holds max_length + 1 bytes; Backspace (8 or 127) edits, Enter
// ends it. A null buffer sets last_error error_bad_parameter.
extern "C" void door_input_str(char* buffer, uint16_t max_length, uint8_t lowest, uint8_t highest);
// Waits for one of the allowed keys, in either case, and returns it as
// written there; an empty set gives 0 and error_bad_parameter.
extern "C" char door_get_answer(const char* allowed);
// Non-zero while the caller's carrier is there; 0 and error_local_session in
// a local session.
extern "C" int door_carrier();
// Raises (1) or drops (0) DTR; dropping hangs the caller up. A local session
// sets error_local_session.
extern "C" void door_set_dtr(uint8_t raise);
// Gives the processor away once (at most a timer tick): a door's own
// waiting loops call it.
extern "C" void door_release_slice();
// Waits until the caller has been sent what is queued, at most limit_ticks
// timer ticks (about 55 ms each).
extern "C" void door_wait_drain(uint16_t limit_ticks);
// How long the runtime lets what was sent reach the caller before the line
// drops or a child program starts: 192 timer ticks, about 10.5 seconds.
constexpr uint16_t door_drain_limit_ticks = 192;

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::door_buffer_key;
using vesk::door_input_room;
using vesk::door_fetch_key;
using vesk::door_get_key;
using vesk::door_get_key_ms;
using vesk::door_get_ext_key;
using vesk::door_clear_input;
using vesk::door_input_str;
using vesk::door_get_answer;
using vesk::door_carrier;
using vesk::door_set_dtr;
using vesk::door_release_slice;
using vesk::door_wait_drain;
using vesk::door_drain_limit_ticks;
// End of the public names.
