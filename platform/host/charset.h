// The caller's character set on the line. The door speaks code page 437;
// a caller on a UTF-8 terminal gets every byte translated to UTF-8 and sends
// UTF-8 that is translated back. Both directions are byte state machines.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace vesk {

enum class Charset { cp437, utf8 };

// Bytes to the caller. Control bytes and ASCII pass unchanged, bytes from
// 0x80 become the UTF-8 form of their glyph. The parameter bytes of AVATAR
// commands (^V^A attribute, ^V^H row and column, the areas of ^V^J to ^V^M,
// the pattern and count of ^V^Y, the count of ^Y) pass unchanged. With ansi_clear (an ANSI or AVATAR caller) a
// form feed is followed by ESC[2J ESC[H, which UTF-8 terminals need to clear.
struct Utf8Encoder {
    enum State { text, avatar_command, pattern_length, raw_bytes, repeat_char };
    State state = text;
    int raw_left = 0;   // raw parameter bytes still to come
    bool ansi_clear = false;

    // Appends the translation of one byte to out.
    void put(uint8_t byte, std::string& out);
};

// Bytes from the caller. A character that code page 437 holds (ASCII, and
// the glyphs of 0x80 to 0xFF) becomes its byte; any other character, and
// any byte that is not well-formed UTF-8, is dropped.
struct Utf8Decoder {
    uint32_t code_point = 0;
    int needed = 0;      // continuation bytes still to come
    uint32_t lowest = 0; // smallest code point of the sequence's length

    // Takes one byte; returns the code page 437 byte, or -1 for none yet.
    int take(uint8_t byte);
};

// Whether a terminal type a telnet client reports speaks UTF-8: xterm,
// screen, tmux, rxvt, linux and their variants (xterm-256color,
// screen.xterm-256color, rxvt-unicode); BBS clients (ANSI-BBS) do not.
bool charset_terminal_speaks_utf8(const std::string& terminal_type);
// Whether a terminal type names a terminal that speaks the ANSI sequences of
// the console's own presenter (cursor moves, SGR colours, clears): the
// families above and the VT100 family (vt100 to vt520).
bool charset_terminal_speaks_ansi(const std::string& terminal_type);
// Whether the type is one of the families or a variant of one
// (xterm-256color, screen.xterm), without regard to case.
bool terminal_type_of_family(const std::string& terminal_type,
                             std::initializer_list<const char*> families);

}  // namespace vesk
