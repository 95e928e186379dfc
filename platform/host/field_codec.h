// Fields moved between a record's bytes and a structure, for every record
// the door and the data library read: a number of the record is
// little-endian of its field's width, a number of the structure is of its
// type's size, and texts and byte blocks are copied as far as both hold.
// The width and the size are turned into loads and stores here only.
//
// One list of fields serves both directions: a record's field list names
// each field once, and codec_move takes it out of the bytes (CodecDecode,
// into a structure) or puts it into them (CodecEncode, from a structure).
// A list may name the structure's fields by type (a template over the
// record) or hold them as FieldRef rows of a table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/host/fixed_text.h"
#include "platform/host/little_endian.h"
#include "platform/host/record_field.h"

namespace vesk {

struct CodecDecode {
    const uint8_t* bytes;
};
struct CodecEncode {
    uint8_t* bytes;
};

// What a field of a structure holds, for a table that names fields of
// several types.
enum class FieldKind : uint8_t {
    unsigned_number,
    signed_number,
    text,   // a char array
    bytes,  // a byte array
};

// A field of a structure as its address, its size in bytes and its kind.
struct FieldRef {
    void* p = nullptr;
    uint16_t size = 0;
    FieldKind kind = FieldKind::bytes;

    bool is_number() const { return kind == FieldKind::unsigned_number || kind == FieldKind::signed_number; }
    // A number's value, by its size and sign.
    int64_t number() const
    {
        bool s = kind == FieldKind::signed_number;
        switch (size) {
        case 1: return s ? int64_t(*static_cast<const int8_t*>(p)) : int64_t(*static_cast<const uint8_t*>(p));
        case 2: return s ? int64_t(*static_cast<const int16_t*>(p)) : int64_t(*static_cast<const uint16_t*>(p));
        default: return s ? int64_t(*static_cast<const int32_t*>(p)) : int64_t(*static_cast<const uint32_t*>(p));
        }
    }
    // Stores the low part of the value that the number's size holds.
    void set_number(uint32_t value) const
    {
        switch (size) {
        case 1: *static_cast<uint8_t*>(p) = uint8_t(value); break;
        case 2: *static_cast<uint16_t*>(p) = uint16_t(value); break;
        default: *static_cast<uint32_t*>(p) = value; break;
        }
    }
    char* text() const { return static_cast<char*>(p); }
    uint8_t* bytes() const { return static_cast<uint8_t*>(p); }
    // The n-th of a row of equal fields starting at this one.
    FieldRef nth(uint16_t n) const { return {bytes() + n * size, size, kind}; }
};

template <class T>
constexpr FieldRef field_ref(T& number)
{
    static_assert(std::is_integral_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));
    return {&number, uint16_t(sizeof(T)),
            std::is_signed_v<T> ? FieldKind::signed_number : FieldKind::unsigned_number};
}
template <size_t N>
constexpr FieldRef field_ref(char (&text)[N])
{
    return {text, uint16_t(N), FieldKind::text};
}
template <size_t N>
constexpr FieldRef field_ref(uint8_t (&bytes)[N])
{
    return {bytes, uint16_t(N), FieldKind::bytes};
}
// The first of a row of texts; FieldRef::nth gives the others.
template <size_t M, size_t N>
constexpr FieldRef field_ref(char (&texts)[M][N])
{
    return {texts[0], uint16_t(N), FieldKind::text};
}

// A number of the record: unsigned little-endian of 1, 2 or 4 bytes.
inline uint32_t field_get_number(const uint8_t* bytes, RecordField field)
{
    const uint8_t* p = bytes + field.offset;
    switch (field.width) {
    case 1: return le_get_u8(p);
    case 2: return le_get_u16(p);
    default: return le_get_u32(p);
    }
}
// Puts the low part of the value that the field's width holds.
inline void field_put_number(uint8_t* bytes, RecordField field, uint32_t value)
{
    uint8_t* p = bytes + field.offset;
    switch (field.width) {
    case 1: le_put_u8(p, uint8_t(value)); break;
    case 2: le_put_u16(p, uint16_t(value)); break;
    default: le_put_u32(p, value); break;
    }
}

// The field's bytes as they are, as far as the field and the structure's
// field both reach.
inline void codec_move(CodecDecode c, RecordField field, FieldRef value)
{
    if (value.is_number())
        value.set_number(field_get_number(c.bytes, field));
    else
        std::memcpy(value.p, c.bytes + field.offset, field.width < value.size ? field.width : value.size);
}
inline void codec_move(CodecEncode c, RecordField field, FieldRef value)
{
    if (value.is_number())
        field_put_number(c.bytes, field, uint32_t(value.number()));
    else
        std::memcpy(c.bytes + field.offset, value.p, field.width < value.size ? field.width : value.size);
}

// By type: a record's field list names the structure's fields themselves,
// and encodes from a const structure.
template <class T>
inline void codec_move(CodecDecode c, RecordField field, T& value)
{
    codec_move(c, field, field_ref(value));
}
template <class T>
inline void codec_move(CodecEncode c, RecordField field, const T& value)
{
    // Encoding only reads the structure's field.
    codec_move(c, field, field_ref(const_cast<T&>(value)));
}

// A text into a whole field of a structure: the text, then zero bytes to
// its end.
template <size_t N>
inline void codec_text(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    text_copy(field, text);
}

}  // namespace vesk
