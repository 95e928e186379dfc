// Text output to both sides: the caller's terminal over the serial line and
// the sysop's local screen, with colour codes in formatted text and the
// terminal-control operations (colour, clear, clear to end of line, cursor,
// repetition) in ANSI or AVATAR as the caller's terminal understands.
#pragma once

#include <cstdint>

namespace vesk {

// Formatted text of any length to both sides. After formatting, a colour
// description between two colour_code_char (backticks) and attrib_code_char
// (@) with the next byte as a raw attribute are colour codes, in the
// arguments' text as in the format: print caller text with door_disp_str.
extern "C" void door_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// length bytes to the caller as they are (NUL included); to the local screen
// as well when local_echo is 1.
extern "C" void door_disp(const char* bytes, uint16_t length, uint8_t local_echo);

// A text of any length to both sides as it is, without colour codes.
extern "C" void door_disp_str(const char* text);

// One character to both sides.
extern "C" void door_putch(char ch);

// One character to the caller only (the kernel runs at most every 4 ticks).
extern "C" void door_send_remote_char(char ch);

// The colour as a PC text attribute (0x1F bright white on blue); -1 keeps
// it. Without ANSI or AVATAR last_error becomes error_no_ansi_or_avatar.
extern "C" void door_set_attrib(int16_t attribute);

// Clears both screens (form feed to the caller), unless the caller's
// options say not to and always_clear is 0.
extern "C" void door_clr_scr();

// Blanks from the cursor to the end of the line on both sides; without
// ANSI or AVATAR the caller gets blanks and backspaces.
extern "C" void door_clr_eol();

// The cursor to row and column (from 1) on both sides; error_bad_parameter
// below 1, error_no_ansi_or_avatar without ANSI or AVATAR.
extern "C" void door_set_cursor(int16_t row, int16_t column);

// count copies of ch (0 to 255) to both sides; AVATAR gets one command.
extern "C" void door_repeat(char ch, uint8_t count);

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::door_printf;
using vesk::door_disp;
using vesk::door_disp_str;
using vesk::door_putch;
using vesk::door_send_remote_char;
using vesk::door_set_attrib;
using vesk::door_clr_scr;
using vesk::door_clr_eol;
using vesk::door_set_cursor;
using vesk::door_repeat;
// End of the public names.
