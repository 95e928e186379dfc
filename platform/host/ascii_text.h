// Small text helpers the whole door shares: the control bytes a terminal
// acts on, case changes of the ASCII letters only (every other byte stays as
// it is and the host's locale never enters), the value of a leading number,
// the last component of a path, and a DOS directory joined with a name.
// Fixed-size copies are platform/host/fixed_text.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/host/fixed_text.h"

namespace vesk {

constexpr uint8_t ascii_form_feed = 0x0C;  // clears the screen
constexpr uint8_t ascii_escape = 0x1B;     // starts an ANSI sequence; the Escape key

inline char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Upper-cases the text in place.
// Whether two texts are the same but for ASCII case (never the host's
// locale).
inline bool ascii_same_text(const char* a, const char* b)
{
    for (; *a && ascii_lower(*a) == ascii_lower(*b); ++a, ++b) {}
    return ascii_lower(*a) == ascii_lower(*b);
}
inline char* ascii_upper_case(char* text)
{
    for (char* p = text; *p; ++p) *p = ascii_upper(*p);
    return text;
}

// In each run of characters between spaces: the first made a capital, the
// others small letters.
inline char* ascii_capitalise_words(char* text)
{
    for (char* p = text; *p; ++p)
        *p = p == text || p[-1] == ' ' ? ascii_upper(*p) : ascii_lower(*p);
    return text;
}

// The decimal value of the leading digits after blanks and an optional sign;
// a text that is not a number gives 0. Wraps in 32 bits; narrower fields take
// the low part.
inline uint32_t ascii_leading_number(const char* text)
{
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + uint32_t(*text - '0');
    return negative ? 0u - value : value;
}

// The same value in 64 bits, held at the ends of that range instead of
// wrapping: for counts where a huge number means "as much as there is".
inline int64_t ascii_leading_number_held(const char* text)
{
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    constexpr int64_t most = INT64_MAX / 10 - 9;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if (value < most) value = value * 10 + (*text - '0');
    return negative ? -value : value;
}

// The separators of a DOS path's components: backslash, slash and a
// drive's colon. A host path's are slashes only.
inline constexpr std::string_view dos_path_separators = "\\/:";
inline constexpr std::string_view host_path_separators = "/";

// Where the last component of the path begins: just after its last
// separator, or 0 when it has none.
inline size_t text_path_name_start(std::string_view path, std::string_view separators = dos_path_separators)
{
    size_t last = path.find_last_of(separators);
    return last == std::string_view::npos ? 0 : last + 1;
}
// The last component of the path: its file name.
inline const char* text_path_name(const char* path, std::string_view separators = dos_path_separators)
{
    return path + text_path_name_start(path, separators);
}

// dir, a backslash unless dir is empty or ends with a backslash or a slash
// (both separate on this host), and name, cut to the field. False when the
// whole path did not fit.
inline bool text_join_path(char* out, size_t size, const char* dir, const char* name)
{
    if (size == 0) return false;
    size_t dir_length = strlen(dir);
    bool separator = dir_length && dir[dir_length - 1] != '\\' && dir[dir_length - 1] != '/';
    text_copy(out, size, dir);
    if (separator) text_append(out, size, "\\");
    text_append(out, size, name);
    return dir_length + (separator ? 1 : 0) + strlen(name) < size;
}

}  // namespace vesk
