// Text output to both sides: the caller's terminal over the serial line and
// the sysop's local screen, with colour codes in formatted text and the
// terminal-control operations (colour, clear, clear to end of line, cursor,
// repetition) in ANSI or AVATAR as the caller's terminal understands.
#pragma once

#include <cstdint>

extern "C" void door_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
extern "C" void door_disp(const char* bytes, uint16_t length, uint8_t local_echo);
extern "C" void door_disp_str(const char* text);
extern "C" void door_putch(char ch);
extern "C" void door_send_remote_char(char ch);
extern "C" void door_set_attrib(int16_t attribute);
extern "C" void door_clr_scr();
extern "C" void door_clr_eol();
extern "C" void door_set_cursor(int16_t row, int16_t column);
extern "C" void door_repeat(char ch, uint8_t count);
