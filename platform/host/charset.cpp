// Code page 437 to UTF-8 for the caller's line and back.
#include "platform/host/charset.h"

#include <initializer_list>

#include "platform/host/ascii_text.h"
#include "platform/host/avatar.h"
#include "platform/host/cp437.h"

namespace vesk {

void Utf8Encoder::put(uint8_t byte, std::string& out)
{
    switch (state) {
    case avatar_command:
        out.push_back(char(byte));
        // ^V^Y (a repeated pattern) counts its own parameter bytes.
        if (byte == avatar_pattern) {
            state = pattern_length;
            return;
        }
        raw_left = avatar_parameter_count(byte);
        state = raw_left ? raw_bytes : text;
        return;
    case pattern_length:
        // The pattern (length without bit 7) and the count after it pass
        // raw, so that the length still counts the bytes that follow.
        out.push_back(char(byte));
        raw_left = (byte & 0x7F) + 1;
        state = raw_bytes;
        return;
    case raw_bytes:
        out.push_back(char(byte));
        if (--raw_left <= 0) state = text;
        return;
    case repeat_char:
        // The character to repeat is text; its count follows raw.
        state = raw_bytes;
        raw_left = 1;
        break;
    case text:
        if (byte == avatar_lead) {
            out.push_back(char(byte));
            state = avatar_command;
            return;
        }
        if (byte == avatar_repeat) {
            out.push_back(char(byte));
            state = repeat_char;
            return;
        }
        break;
    }
    if (byte < 0x80) {
        out.push_back(char(byte));
        if (byte == ascii_form_feed && ansi_clear) out += "\x1b[2J\x1b[H";
        return;
    }
    char encoded[4];
    out.append(encoded, utf8_encode(cp437_unicode[byte], encoded));
}

int Utf8Decoder::take(uint8_t byte)
{
    if (needed > 0) {
        if ((byte & 0xC0) == 0x80) {
            code_point = code_point << 6 | (byte & 0x3F);
            if (--needed > 0) return -1;
            // Overlong forms and surrogates are not characters.
            if (code_point < lowest || (code_point >= 0xD800 && code_point <= 0xDFFF)) return -1;
            return cp437_from_unicode(char32_t(code_point));
        }
        needed = 0;  // a sequence cut short: this byte starts afresh
    }
    if (byte < 0x80) return byte;
    if ((byte & 0xE0) == 0xC0) {
        code_point = byte & 0x1F;
        needed = 1;
        lowest = 0x80;
    } else if ((byte & 0xF0) == 0xE0) {
        code_point = byte & 0x0F;
        needed = 2;
        lowest = 0x800;
    } else if ((byte & 0xF8) == 0xF0 && byte <= 0xF4) {
        code_point = byte & 0x07;
        needed = 3;
        lowest = 0x10000;
    }
    // A stray continuation byte or an impossible lead byte is dropped.
    return -1;
}

bool terminal_type_of_family(const std::string& terminal_type,
                             std::initializer_list<const char*> families)
{
    std::string name;
    for (char c : terminal_type) name.push_back(ascii_lower(c));
    for (const char* family : families) {
        std::string f = family;
        if (name.compare(0, f.size(), f) != 0) continue;
        // The family itself or a variant of it (xterm-256color, screen.xterm).
        if (name.size() == f.size() || name[f.size()] == '-' || name[f.size()] == '.') return true;
    }
    return false;
}

bool charset_terminal_speaks_utf8(const std::string& terminal_type)
{
    return terminal_type_of_family(terminal_type, {"xterm", "screen", "tmux", "rxvt", "linux"});
}

bool charset_terminal_speaks_ansi(const std::string& terminal_type)
{
    return terminal_type_of_family(terminal_type,
                                   {"xterm", "screen", "tmux", "rxvt", "linux", "vt100", "vt102",
                                    "vt220", "vt320", "vt420", "vt520"});
}

}  // namespace vesk
