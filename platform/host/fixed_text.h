// Fixed texts: zero-terminated arrays whose size counts the terminator.
// Every copy into such a field goes through these helpers, so a limit is
// written once and a long value is cut, never overflowing.
#pragma once

#include <cstddef>
#include <cstring>

namespace vesk {

// Copies at most size - 1 characters of src into dst and terminates it.
inline char* text_copy(char* dst, size_t size, const char* src)
{
    if (size == 0) return dst;
    size_t n = src ? strnlen(src, size - 1) : 0;
    std::memcpy(dst, src ? src : "", n);
    dst[n] = '\0';
    return dst;
}

template <size_t N>
inline char* text_copy(char (&dst)[N], const char* src)
{
    return text_copy(dst, N, src);
}

// Copies at most limit characters of src (and never more than the field holds).
template <size_t N>
inline char* text_copy_n(char (&dst)[N], const char* src, size_t limit)
{
    size_t n = src ? strnlen(src, limit < N - 1 ? limit : N - 1) : 0;
    std::memcpy(dst, src ? src : "", n);
    dst[n] = '\0';
    return dst;
}

// Appends src to dst as far as the field has room.
inline char* text_append(char* dst, size_t size, const char* src)
{
    size_t used = strnlen(dst, size);
    if (used + 1 >= size) return dst;
    text_copy(dst + used, size - used, src);
    return dst;
}

template <size_t N>
inline char* text_append(char (&dst)[N], const char* src)
{
    return text_append(dst, N, src);
}

}  // namespace vesk
