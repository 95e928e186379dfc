// Text output to both sides: the caller's terminal over the serial line and
// the sysop's local screen, with colour codes in formatted text and the
// terminal-control operations (colour, clear, clear to end of line, cursor,
// repetition) in ANSI or AVATAR as the caller's terminal understands.
#pragma once

#include <cstdint>

void door_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void door_disp(const char* bytes, uint16_t length, uint8_t local_echo);
void door_disp_str(const char* text);
void door_putch(char ch);
void door_send_remote_char(char ch);
void door_set_attrib(int16_t attribute);
void door_clr_scr();
void door_clr_eol();
void door_set_cursor(int16_t row, int16_t column);
void door_repeat(char ch, uint8_t count);
