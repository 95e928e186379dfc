// The key decoder and the key queue.
#include "platform/console/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk;

namespace {

// Feeds terminal bytes to the key decoder and checks the 16-bit key codes that come out, then
// checks the queue that hands such codes on. One table of byte strings and expected keys drives
// two tests: one decodes each string as a single read, the other cuts it in two at successive
// places and feeds both parts to a KeyDecoder. Other decoder tests look at what is held back
// between reads. The queue is reached through free functions with shared state, so its tests clear
// it first.
struct DecodeCase {
    // Becomes part of the test name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    // Built from a plain literal, which ends at the first zero byte, so a case written this way
    // cannot contain byte 0.
    std::string bytes;
    // High byte the scan code, low byte the character: 'a' is 0x1E61, scan code 0x1E with 0x61.
    // Keys without a character have a zero low byte.
    std::vector<uint16_t> keys;
};

// GoogleTest finds this by argument type and shows the case name in failures instead of a dump of
// the struct's bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// Treats the string as one complete read, so an escape at its end becomes the Esc key instead of
// waiting for more.
std::vector<uint16_t> decode(const std::string& s)
{
    return keyboard_decode(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Some literals are split, as in "\x1B" "D", because a hex escape takes in all hex digits that
// follow it. Swallowed sequences are followed by an ordinary key to show where decoding resumes:
// "\x1B[99~x" gives just 0x2D78, the x.
const DecodeCase decode_cases[] = {
    {"letters_and_digits", "aA1z", {0x1E61, 0x1E41, 0x0231, 0x2C7A}},
    {"punctuation", " -=[];',./\\`", {0x3920, 0x0C2D, 0x0D3D, 0x1A5B, 0x1B5D, 0x273B, 0x2827, 0x332C,
                                      0x342E, 0x352F, 0x2B5C, 0x2960}},
    {"shifted_punctuation", "!@#$%^&*()_+{}:\"<>?|~",
     {0x0221, 0x0340, 0x0423, 0x0524, 0x0625, 0x075E, 0x0826, 0x092A, 0x0A28, 0x0B29, 0x0C5F, 0x0D2B,
      0x1A7B, 0x1B7D, 0x273A, 0x2822, 0x333C, 0x343E, 0x353F, 0x2B7C, 0x297E}},
    {"enter_cr_lf_crlf", "\r\n\n\r", {0x1C0D, 0x1C0D, 0x1C0D}},
    {"tab_backspaces", "\t\x7F\x08", {0x0F09, 0x0E08, 0x0E08}},
    {"ctrl_letters", "\x01\x03\x1A", {0x1E01, 0x2E03, 0x2C1A}},
    {"lone_escape", "\x1B", {0x011B}},
    {"double_escape", "\x1B\x1B", {0x011B, 0x011B}},
    {"escape_then_enter", "\x1B\r", {0x011B, 0x1C0D}},
    {"alt_letters", "\x1Bh\x1B" "D\x1B" "c\x1BJ\x1Bk\x1BL\x1Bn",
     {0x2300, 0x2000, 0x2E00, 0x2400, 0x2500, 0x2600, 0x3100}},
    {"alt_digits", "\x1B" "1\x1B" "9\x1B" "0", {0x7800, 0x8000, 0x8100}},
    {"alt_o_alone", "\x1BO", {0x1800}},
    {"arrows_normal", "\x1B[A\x1B[B\x1B[C\x1B[D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
    {"arrows_application", "\x1BOA\x1BOB\x1BOC\x1BOD", {0x4800, 0x5000, 0x4D00, 0x4B00}},
    {"arrow_with_modifier", "\x1B[1;5A", {0x4800}},
    {"home_end_letters", "\x1B[H\x1B[F\x1BOH\x1BOF", {0x4700, 0x4F00, 0x4700, 0x4F00}},
    {"editing_keys", "\x1B[2~\x1B[3~\x1B[5~\x1B[6~\x1B[1~\x1B[4~\x1B[7~\x1B[8~",
     {0x5200, 0x5300, 0x4900, 0x5100, 0x4700, 0x4F00, 0x4700, 0x4F00}},
    {"f1_f4_application", "\x1BOP\x1BOQ\x1BOR\x1BOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
    {"f1_f4_vt220", "\x1B[11~\x1B[12~\x1B[13~\x1B[14~", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
    {"f1_f5_linux_console", "\x1B[[A\x1B[[B\x1B[[C\x1B[[D\x1B[[E", {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
    {"f5_f10", "\x1B[15~\x1B[17~\x1B[18~\x1B[19~\x1B[20~\x1B[21~",
     {0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
    {"keypad_application", "\x1BOp\x1BOy\x1BOM", {0x5230, 0x4939, 0x1C0D}},
    {"unknown_sequences_swallowed", "\x1B[99~x\x1B[?1;2cy\x1B[[Zz\x1BOZ!", {0x2D78, 0x1579, 0x2C7A, 0x0221}},
    {"unknown_alt_swallowed", "\x1B,a", {0x1E61}},
    {"broken_off_sequence_at_end", "a\x1B[1;", {0x1E61}},
    {"control_byte_breaks_sequence", "\x1B[1\r", {0x1C0D}},
    {"burst", "ab\x1B[A\x1Bh\r\x1B", {0x1E61, 0x3062, 0x4800, 0x2300, 0x1C0D, 0x011B}},
    {"utf8_to_cp437", "\xC3\xA9\xE2\x96\x91", {0x0082, 0x00B0}},
    {"utf8_without_glyph_dropped", "\xE2\x82\xAC" "a", {0x1E61}},
    {"raw_high_bytes_pass", "\x82\xB0", {0x0082, 0x00B0}},
    {"truncated_utf8_passes", "\xC3", {0x00C3}},
};

class KeyDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecode, BytesOfOneReadBecomeKeyCodes)
{
    EXPECT_EQ(decode(GetParam().bytes), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyDecode, testing::ValuesIn(decode_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A key split over two reads, anywhere, is the same key: the decoder keeps
// the partial sequence until the rest arrives.
TEST(KeyDecode, BytesSplitAnywhereGiveTheSameKeys)
{
    for (const DecodeCase& c : decode_cases) {
        // Both parts hold at least one byte, so cases of a single byte are not run here.
        for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
            KeyDecoder decoder;
            std::vector<uint16_t> keys;
            key_decoder_feed(decoder, bytes, cut, keys);
            key_decoder_feed(decoder, bytes + cut, c.bytes.size() - cut, keys);
            // Settles what is still pending: a last lone escape becomes 0x011B, while the
            // unfinished "\x1B[1;" gives no key.
            key_decoder_finish(decoder, keys);
            EXPECT_EQ(keys, c.keys) << c.name << " cut after " << cut << " bytes";
        }
    }
}

// No finish call here, so the held-back state stays visible: "\x1B[15" gives nothing yet, and the
// closing '~' turns it into F5, 0x3F00.
TEST(KeyDecode, PartialUntilTheSequenceEnds)
{
    const struct {
        std::string bytes;
        bool partial;
        std::vector<uint16_t> keys_so_far;
    } cases[] = {
        {"\x1B", true, {}},
        {"a\x1B[", true, {0x1E61}},
        {"\x1B[15", true, {}},
        {"\x1B[15~", false, {0x3F00}},
        {"\x1BO", true, {}},
        {"\xE2\x96", true, {}},
        {"\x1B[A", false, {0x4800}},
        {"\r", false, {0x1C0D}},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        std::vector<uint16_t> keys;
        key_decoder_feed(decoder, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), keys);
        EXPECT_EQ(key_decoder_partial(decoder), c.partial) << testing::PrintToString(c.bytes);
        EXPECT_EQ(keys, c.keys_so_far) << testing::PrintToString(c.bytes);
    }
}

TEST(KeyDecode, EveryByteAloneGivesAtMostOneKey)
{
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        uint8_t byte = static_cast<uint8_t>(b);
        EXPECT_LE(keyboard_decode(&byte, 1).size(), 1u) << b;
    }
}

TEST(KeyDecode, AltKeysIgnoreCase)
{
    EXPECT_EQ(bios_alt_key('h'), 0x2300);
    EXPECT_EQ(bios_alt_key('H'), 0x2300);
    // A character without an Alt code gives 0.
    EXPECT_EQ(bios_alt_key('#'), 0);
}

TEST(KeyQueue, TakesKeysInOrderAndGivesZeroWhenEmpty)
{
    keyboard_clear();
    keyboard_push_key(0x1E61);
    keyboard_push_key(bios_key_f1);
    ASSERT_TRUE(keyboard_key_waiting());
    EXPECT_EQ(keyboard_read_key(), 0x1E61);
    EXPECT_TRUE(keyboard_key_waiting());
    EXPECT_EQ(keyboard_read_key(), bios_key_f1);
    EXPECT_FALSE(keyboard_key_waiting());
    // Zero stands for "no key", so reading an empty queue does not block.
    EXPECT_EQ(keyboard_read_key(), 0);
}

TEST(KeyQueue, FullQueueDropsNewKeysAndKeepsOld)
{
    keyboard_clear();
    // Values start at 1, since 0 is what an empty queue returns.
    for (int i = 0; i < 1000; ++i) keyboard_push_key(static_cast<uint16_t>(i + 1));
    int taken = 0;
    uint16_t expected = 1;
    while (keyboard_key_waiting()) {
        // Counting up from 1 without a gap proves that the oldest keys were kept.
        EXPECT_EQ(keyboard_read_key(), expected++);
        ++taken;
    }
    // Leaves the exact capacity open: it must hold at least 16 keys and fewer than 1000.
    EXPECT_GT(taken, 15);
    EXPECT_LT(taken, 1000);
}

}  // namespace
