// The one field engine: a record's number is read and written at its
// field's width whatever the structure's type, the structure keeps the low
// part its size holds, and byte blocks never go past either side.
#include "platform/host/field_codec.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

TEST(FieldCodec, NumbersMoveAtTheFieldsWidthAndTheTypesSize)
{
    const uint8_t record[] = {0x81, 0x02, 0x83, 0x04, 0xFE, 0xFF, 0x00, 0x00};
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    codec_move(CodecDecode{record}, {0, 1}, u8);
    codec_move(CodecDecode{record}, {0, 4}, u16);  // the low part of 0x04830281
    codec_move(CodecDecode{record}, {4, 2}, i16);
    codec_move(CodecDecode{record}, {0, 2}, u32);
    EXPECT_EQ(u8, 0x81);
    EXPECT_EQ(u16, 0x0281);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u32, 0x0281u);

    uint8_t out[8] = {};
    codec_move(CodecEncode{out}, {0, 1}, uint32_t(0x1234));  // the low byte
    codec_move(CodecEncode{out}, {1, 4}, i16);               // a negative number fills the width
    codec_move(CodecEncode{out}, {5, 2}, uint8_t(0xAB));
    const uint8_t expected[] = {0x34, 0xFE, 0xFF, 0xFF, 0xFF, 0xAB, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(out, expected, sizeof out));
}

TEST(FieldCodec, TextsAndBlocksStopAtTheShorterSide)
{
    const uint8_t record[] = {'A', 'B', 'C', 'D', 'E', 'F'};
    char two[2] = {'x', 'x'};
    uint8_t six[6] = {9, 9, 9, 9, 9, 9};
    codec_move(CodecDecode{record}, {0, 4}, two);
    codec_move(CodecDecode{record}, {2, 3}, six);
    EXPECT_EQ(std::string(two, 2), "AB");
    const uint8_t six_expected[] = {'C', 'D', 'E', 9, 9, 9};
    EXPECT_EQ(0, std::memcmp(six, six_expected, sizeof six));

    uint8_t out[6] = {};
    const char whole[6] = "name";
    codec_move(CodecEncode{out}, {1, 3}, whole);
    const uint8_t out_expected[] = {0, 'n', 'a', 'm', 0, 0};
    EXPECT_EQ(0, std::memcmp(out, out_expected, sizeof out));
}

// A table of fields of several types moves as the typed list does.
TEST(FieldCodec, TableRowsMoveAsTypedFields)
{
    struct {
        int8_t small;
        uint16_t word;
        char names[3][4];
    } s{-1, 0xBEEF, {"ab", "cd", "ef"}};
    const FieldRef names = field_ref(s.names);
    EXPECT_STREQ(names.nth(2).text(), "ef");
    EXPECT_EQ(field_ref(s.small).number(), -1);
    EXPECT_EQ(field_ref(s.word).number(), 0xBEEF);

    uint8_t record[6] = {};
    codec_move(CodecEncode{record}, {0, 2}, field_ref(s.small));
    codec_move(CodecEncode{record}, {2, 4}, field_ref(s.word));
    const uint8_t expected[] = {0xFF, 0xFF, 0xEF, 0xBE, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(record, expected, sizeof record));
    field_ref(s.small).set_number(0x17F);
    EXPECT_EQ(s.small, 0x7F);
}

}  // namespace
