// Helpers for moving record fields between a record's bytes and its
// structure: whole fields as bytes, the n-th field of a row, default texts.
#pragma once

#include <cstddef>
#include <cstring>

#include "bbsdata/record_file.h"
#include "platform/host/fixed_text.h"
#include "platform/host/little_endian.h"

namespace vesk {

// The field's bytes into an array of exactly the field's width, and back.
template <typename T, size_t N>
inline void codec_get(const uint8_t* bytes, RecordField field, T (&out)[N])
{
    static_assert(sizeof(T) == 1);
    std::memcpy(out, bytes + field.offset, field.width < N ? field.width : N);
}
template <typename T, size_t N>
inline void codec_put(uint8_t* bytes, RecordField field, const T (&in)[N])
{
    static_assert(sizeof(T) == 1);
    std::memcpy(bytes + field.offset, in, field.width < N ? field.width : N);
}
// The n-th of a row of equal fields starting at the given one.
constexpr RecordField codec_nth(RecordField first, int n)
{
    return RecordField{uint16_t(first.offset + n * first.width), first.width};
}
// A text into a whole field: the text, then zero bytes to the end.
template <size_t N>
inline void codec_text(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    text_copy(field, text);
}

// One list of fields serves both directions: a record's field list names
// each field once, and codec_move takes it out of the bytes (CodecDecode,
// into a record) or puts it into them (CodecEncode, from a const record).
struct CodecDecode {
    const uint8_t* bytes;
};
struct CodecEncode {
    uint8_t* bytes;
};

template <typename T, size_t N>
inline void codec_move(CodecDecode c, RecordField field, T (&value)[N])
{
    codec_get(c.bytes, field, value);
}
template <typename T, size_t N>
inline void codec_move(CodecEncode c, RecordField field, const T (&value)[N])
{
    codec_put(c.bytes, field, value);
}
inline void codec_move(CodecDecode c, RecordField field, uint16_t& value)
{
    value = le_get_u16(c.bytes + field.offset);
}
inline void codec_move(CodecEncode c, RecordField field, const uint16_t& value)
{
    le_put_u16(c.bytes + field.offset, value);
}
inline void codec_move(CodecDecode c, RecordField field, int16_t& value)
{
    value = le_get_i16(c.bytes + field.offset);
}
inline void codec_move(CodecEncode c, RecordField field, const int16_t& value)
{
    le_put_u16(c.bytes + field.offset, uint16_t(value));
}
inline void codec_move(CodecDecode c, RecordField field, uint32_t& value)
{
    value = le_get_u32(c.bytes + field.offset);
}
inline void codec_move(CodecEncode c, RecordField field, const uint32_t& value)
{
    le_put_u32(c.bytes + field.offset, value);
}

}  // namespace vesk
