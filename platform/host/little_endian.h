// Little-endian encode and decode of record fields: the BBS's files and
// EXITINFO.BBS store every multi-byte number least significant byte first.
#pragma once

#include <cstdint>
#include <cstring>

namespace vesk {

inline uint8_t le_get_u8(const uint8_t* p) { return p[0]; }
inline uint16_t le_get_u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline int16_t le_get_i16(const uint8_t* p) { return int16_t(le_get_u16(p)); }
inline uint32_t le_get_u32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t le_get_i32(const uint8_t* p) { return int32_t(le_get_u32(p)); }

inline void le_put_u8(uint8_t* p, uint8_t v) { p[0] = v; }
inline void le_put_u16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void le_put_u32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// A zero-terminated text field of a record: at most width - 1 characters.
inline void le_get_text(const uint8_t* p, size_t width, char* out, size_t out_size)
{
    size_t n = 0;
    while (n < width && p[n] != 0 && n + 1 < out_size) {
        out[n] = char(p[n]);
        ++n;
    }
    if (out_size) out[n] = '\0';
}
inline void le_put_text(uint8_t* p, size_t width, const char* text)
{
    std::memset(p, 0, width);
    size_t n = text ? strnlen(text, width ? width - 1 : 0) : 0;
    std::memcpy(p, text, n);
}

}  // namespace vesk
