// Formatted text as vsnprintf writes it, byte for byte, for the conversions
// doors use: %s %c %d %i %u %x %X and %% with the flags - + space 0 #, a
// width and a precision (either may be *) and the lengths hh h l ll j z t.
// Any other conversion (floating point, %o, %p, %n, positional arguments,
// wide text), and a few forms whose output the C library alone defines (a
// null %s, # or 0 on text), leaves the whole text to vsnprintf.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace vesk {

// Writes at most size - 1 bytes of the text and a NUL into buffer (nothing
// when size is 0) and returns the text's whole length, or -1 where
// vsnprintf does. args is left as it came: the caller still owns its end.
int format_text(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

}  // namespace vesk
