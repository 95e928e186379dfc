// The caller's character set: code page 437 to UTF-8 out, UTF-8 to code
// page 437 in, and the terminal types that speak UTF-8.
#include "platform/host/charset.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

std::string encode(const std::string& in, bool ansi_clear = false)
{
    Utf8Encoder encoder;
    encoder.ansi_clear = ansi_clear;
    std::string out;
    for (char c : in) encoder.put(uint8_t(c), out);
    return out;
}

std::string decode(const std::string& in)
{
    Utf8Decoder decoder;
    std::string out;
    for (char c : in) {
        int byte = decoder.take(uint8_t(c));
        if (byte >= 0) out.push_back(char(byte));
    }
    return out;
}

TEST(Charset, CodePageToUtf8)
{
    struct Case {
        std::string in;
        bool ansi_clear;
        std::string out;
    } cases[] = {
        {"Fran\x87" "ais\r\n", false, "Fran\u00e7ais\r\n"},
        {"\xc4\xb0\xff", false, "\u2500\u2591\u00a0"},
        {"\x1b[1;34m\b \b\a", false, "\x1b[1;34m\b \b\a"},  // controls unchanged
        {"\x0c", false, "\x0c"},
        {"\x0c", true, "\x0c\x1b[2J\x1b[H"},
        // AVATAR parameters are numbers: colour 0x8C, the position 12;196,
        // and the count of a repeated line character.
        {"\x16\x01\x8c" "A", true, "\x16\x01\x8c" "A"},
        {"\x16\x01\x0c", true, "\x16\x01\x0c"},
        {"\x16\x08\x0c\xc4\xc4", false, "\x16\x08\x0c\xc4\u2500"},
        {"\x19\xc4\xc4\xc4", false, "\x19\u2500\xc4\u2500"},
        {"\x16\x07\xc4", false, "\x16\x07\u2500"},
        // The areas of scroll, clear and fill: a top row of 12 is no form
        // feed, a blinking colour and a shading character stay bytes.
        {"\x16\x0a\x01\x0c\x01\x18\x50\xc4", true, "\x16\x0a\x01\x0c\x01\x18\x50\u2500"},
        {"\x16\x0c\x8c\x0c\x0a\xc4", true, "\x16\x0c\x8c\x0c\x0a\u2500"},
        {"\x16\x0d\x9f\xb0\x02\x03\xb0", false, "\x16\x0d\x9f\xb0\x02\x03\u2591"},
        // A repeated pattern: its length (without bit 7) counts raw bytes.
        {"\x16\x19\x02\xc4\xb0\x05\xc4", false, "\x16\x19\x02\xc4\xb0\x05\u2500"},
        {"\x16\x19\x81\xc4\x0c\xc4", true, "\x16\x19\x81\xc4\x0c\u2500"},
    };
    for (const auto& c : cases) EXPECT_EQ(encode(c.in, c.ansi_clear), c.out) << testing::PrintToString(c.in);
}

TEST(Charset, Utf8ToCodePage)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Fran\u00e7ais\r", "Fran\x87" "ais\r"},
        {"\u2500\u2591\u00e9", "\xc4\xb0\x82"},
        {"\x1b[A\x7f\b", "\x1b[A\x7f\b"},
        {"a\u20acb\U0001F600c", "abc"},     // no code-page character: dropped
        {"\xc0\x80" "d\xe0\x80\xaf" "e", "de"},  // overlong forms
        {"\xed\xa0\x80" "f", "f"},           // a surrogate
        {"\x80\xbf" "g\xff\xf8" "h", "gh"},  // stray and impossible bytes
        {"\xc3" "i\xe2\x94" "j", "ij"},      // sequences cut short
        {"\u263a", ""},                      // glyph of a control byte: not that byte
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(Charset, TerminalTypesThatSpeakUtf8)
{
    for (const char* yes : {"xterm", "XTERM-256COLOR", "screen", "screen.xterm-256color", "tmux-256color",
                            "rxvt-unicode", "linux"})
        EXPECT_TRUE(charset_terminal_speaks_utf8(yes)) << yes;
    for (const char* no : {"ANSI-BBS", "ansi", "vt100", "xtermish", "", "syncterm"})
        EXPECT_FALSE(charset_terminal_speaks_utf8(no)) << no;
}

}  // namespace
