// Helpers for moving record fields between a record's bytes and its
// structure: whole fields as bytes, the n-th field of a row, default texts.
#pragma once

#include <cstddef>
#include <cstring>

#include "bbsdata/record_file.h"
#include "platform/fixed_text.h"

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
