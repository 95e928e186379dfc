// Colour descriptions: words of the colour-word table separated by blanks,
// as "bright blue on cyan"; the first colour word is the foreground, the
// second the background.
#pragma once

#include <cstdint>

// The built-in colour words by index.
extern const char* const door_builtin_colour_names[12];

// The attribute a description gives. It stops at the end of the text or at
// the terminator character (0 = none).
uint8_t door_parse_colour(const char* description);

// The terminator door_printf sets while it scans, and where the last
// description ended.
void door_set_colour_terminator(char ch);
const char* door_colour_end();
