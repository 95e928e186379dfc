// Code page 437, the PC's character set, as Unicode: the glyph each byte
// shows on the local screen (0x00-0x1F as the PC draws them, not as control
// characters) and the way back for keys a UTF-8 terminal sends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

// The Unicode code point shown for each of the 256 bytes.
extern const char32_t cp437_unicode[256];

// The byte 0x80-0xFF whose glyph is the code point, or -1 when none is.
int cp437_from_unicode(char32_t code_point);

// Writes the UTF-8 form of a code point into out (room for 4 bytes) and
// returns its length.
size_t utf8_encode(char32_t code_point, char* out);

}  // namespace vesk
