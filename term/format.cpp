// Formatted text without the C library's stream machinery: the format is
// read once, literal runs and converted fields are copied straight into the
// caller's buffer. Whatever this reader does not know goes back to
// vsnprintf from the start of the format, so the text is always printf's.
#include "term/format.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/types.h>

namespace vesk {

namespace {

// Widths and precisions past this leave the text to vsnprintf, which knows
// how its own limits end.
constexpr long field_limit = 1 << 20;

// The text so far: bytes past the buffer's room are counted, not stored.
struct Sink {
    char* out;
    size_t room;  // bytes that may be stored before the NUL
    // Counts the whole text, including bytes that found no room, so it can grow past room; the
    // stored part is the smaller of the two.
    size_t length = 0;

    void put(const char* bytes, size_t n)
    {
        // Once length has passed room, the subtraction wraps to a huge number and would let any n
        // through; the second test catches that. With room 9 and length 12 neither branch stores
        // anything and only the count moves on.
        if (n <= room - length && room >= length)
            copy(out + length, bytes, n);
        else if (length < room)
            std::memcpy(out + length, bytes, room - length);
        // Adds the full n even when the bytes were clipped, because the caller must learn how long
        // the text would have been.
        length += n;
    }
    void fill(char ch, size_t n)
    {
        if (n == 0) return;
        if (n <= 16 && n <= room - length && room >= length) {
            // Short pads (most of a door's) in two overlapping moves.
            uint64_t eight;
            std::memset(&eight, ch, sizeof eight);
            // For n = 11 the first move writes bytes 0 to 7 and the second 3 to 10. Below 8 the
            // second move would start before the field, so single bytes are written instead.
            if (n >= 8) {
                std::memcpy(out + length, &eight, 8);
                std::memcpy(out + length + n - 8, &eight, 8);
            } else {
                for (size_t i = 0; i < n; ++i) out[length + i] = ch;
            }
        } else if (length < room) {
            // A pad that doesn't fit is cut at the last free byte; a long one that fits also comes
            // this way.
            std::memset(out + length, ch, n < room - length ? n : room - length);
        }
        length += n;
    }

    // Short pieces (most of a door's) in two overlapping moves, without a call.
    static void copy(char* to, const char* from, size_t n)
    {
        // Both ends are loaded before either is stored. For n = 13 the head covers bytes 0 to 7
        // and the tail 5 to 12, so no byte outside the piece is read or written.
        if (n >= 8 && n <= 16) {
            uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + n - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + n - 8, &tail, 8);
        } else if (n >= 4 && n < 8) {
            uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + n - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        } else if (n < 4) {
            for (size_t i = 0; i < n; ++i) to[i] = from[i];
        } else {
            std::memcpy(to, from, n);
        }
    }
};

// The flags, width and precision of one conversion, as read from the format.
struct Shape {
    bool left = false, plus = false, space = false, zero = false, alternate = false;
    // Not negative once read: a negative * argument turns into left plus its magnitude.
    long width = 0;
    long precision = -1;  // -1: none given
};

// Decimal digits of value, written backwards to end; returns where they start.
char* decimal(char* end, unsigned long long value)
{
    // Two characters for each number from 00 to 99, so the pair for 45 starts at index 90.
    static const char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    // Takes two digits a turn from the low end: 12345 writes 45, then 23, and leaves 1 for the
    // single digit below. A value of 0 skips the loop and still writes one 0.
    while (value >= 100) {
        const unsigned pair = unsigned(value % 100) * 2;
        value /= 100;
        *--end = pairs[pair + 1];
        *--end = pairs[pair];
    }
    if (value >= 10) {
        *--end = pairs[value * 2 + 1];
        *--end = pairs[value * 2];
    } else {
        *--end = char('0' + value);
    }
    return end;
}

// Writes backwards to end as decimal does, and returns the first digit; the loop runs at least
// once, so 0 gives one digit.
char* hexadecimal(char* end, unsigned long long value, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        *--end = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    return end;
}

// A field of prefix (sign or 0x), zeros and digits, padded to the width.
void put_number(Sink& sink, const Shape& shape, const char* prefix, size_t prefix_length, const char* digits,
                size_t digit_count)
{
    // Precision is a minimum digit count. For %+8.3d and 42 there is one zero, the body is 1 + 1 +
    // 2 = 4 and the pad 4, giving four spaces and then +042.
    const size_t precision_zeros =
        shape.precision > long(digit_count) ? size_t(shape.precision) - digit_count : 0;
    const size_t body = prefix_length + precision_zeros + digit_count;
    const size_t pad = shape.width > long(body) ? size_t(shape.width) - body : 0;
    // The 0 flag counts only without a precision and without left alignment; otherwise the pad is
    // spaces, which must come before the sign or 0x.
    if (pad != 0 && !shape.left && !(shape.zero && shape.precision < 0)) sink.fill(' ', pad);
    sink.put(prefix, prefix_length);
    // Zero padding goes between prefix and digits: %#06x of 255 gives 0x00ff.
    if (pad != 0 && !shape.left && shape.zero && shape.precision < 0) sink.fill('0', pad);
    sink.fill('0', precision_zeros);
    sink.put(digits, digit_count);
    if (pad != 0 && shape.left) sink.fill(' ', pad);
}

// Only the width matters here; a precision on text has already shortened length in the caller.
void put_padded(Sink& sink, const Shape& shape, const char* text, size_t length)
{
    const size_t pad = shape.width > long(length) ? size_t(shape.width) - length : 0;
    if (!shape.left) sink.fill(' ', pad);
    sink.put(text, length);
    if (shape.left) sink.fill(' ', pad);
}

enum class Length { none, hh, h, l, ll, j, z, t };

// A field width or precision written as digits; false past field_limit or
// when the digits name a positional argument.
bool read_count(const char*& p, long& count)
{
    // No digits at all leaves 0, which means no width, or for a lone dot a precision of 0 rather
    // than none.
    count = 0;
    while (*p >= '0' && *p <= '9') {
        count = count * 10 + (*p++ - '0');
        // Tested after every digit, so a long run of digits stops before count can overflow.
        if (count > field_limit) return false;
    }
    return *p != '$';
}

// The format through the conversions above; false where vsnprintf must
// write the text instead.
bool format_known(Sink& sink, const char* format, va_list args)
{
    // Arguments must be taken in format order: width, precision, then value. When this returns
    // false, some text may already be in the sink, and the fallback writes over it.
    const char* p = format;
    for (;;) {
        const char* percent = std::strchr(p, '%');
        if (!percent) {
            sink.put(p, std::strlen(p));
            return true;
        }
        sink.put(p, size_t(percent - p));
        p = percent + 1;
        if (*p == '%') {
            sink.put("%", 1);
            ++p;
            continue;
        }

        // Fresh for each conversion, so no flag or width carries over to the next.
        Shape shape;
        // Flags may come in any order and repeat. A leading 0 is taken here, so %08d is the zero
        // flag and width 8.
        for (;; ++p) {
            if (*p == '-')
                shape.left = true;
            else if (*p == '+')
                shape.plus = true;
            else if (*p == ' ')
                shape.space = true;
            else if (*p == '0')
                shape.zero = true;
            else if (*p == '#')
                shape.alternate = true;
            else
                break;
        }
        if (*p == '*') {
            ++p;
            const int width = va_arg(args, int);
            if (width == INT_MIN || width > field_limit || width < -field_limit) return false;
            // A width argument of -8 means left alignment in 8 columns.
            if (width < 0) shape.left = true;
            shape.width = width < 0 ? -long(width) : width;
        } else if (!read_count(p, shape.width)) {
            return false;
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                ++p;
                const int precision = va_arg(args, int);
                if (precision > field_limit) return false;
                // A negative precision argument counts as none given, so it needs no lower limit.
                shape.precision = precision < 0 ? -1 : precision;
            } else if (!read_count(p, shape.precision)) {
                return false;
            }
        }

        Length length = Length::none;
        if (*p == 'h') {
            length = p[1] == 'h' ? Length::hh : Length::h;
            p += length == Length::hh ? 2 : 1;
        } else if (*p == 'l') {
            length = p[1] == 'l' ? Length::ll : Length::l;
            p += length == Length::ll ? 2 : 1;
        } else if (*p == 'j' || *p == 'z' || *p == 't') {
            length = *p == 'j' ? Length::j : *p == 'z' ? Length::z : Length::t;
            ++p;
        }

        // A format that ends in mid-conversion yields NUL here and leaves p past the terminator;
        // the default case returns before p is read again.
        const char conversion = *p++;
        // Holds bare digits only, at most 20 for a 64-bit value; signs, prefixes and padding go
        // straight to the sink.
        char digits[24];
        char* const end = digits + sizeof digits;
        switch (conversion) {
        case 'd':
        case 'i': {
            long long value;
            // Types narrower than int arrive promoted to int, so they are read as int and then
            // narrowed: %hhd of 300 gives 44.
            switch (length) {
            case Length::hh: value = static_cast<signed char>(va_arg(args, int)); break;
            case Length::h: value = static_cast<short>(va_arg(args, int)); break;
            case Length::l: value = va_arg(args, long); break;
            case Length::ll: value = va_arg(args, long long); break;
            case Length::j: value = va_arg(args, intmax_t); break;
            case Length::z: value = va_arg(args, ssize_t); break;
            case Length::t: value = va_arg(args, ptrdiff_t); break;
            default: value = va_arg(args, int); break;
            }
            if (shape.alternate) return false;
            // Negated as unsigned, because the lowest long long has no positive counterpart.
            const unsigned long long magnitude =
                value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
            // Plus wins over space, and NUL stands for no sign.
            const char sign = value < 0 ? '-' : shape.plus ? '+' : shape.space ? ' ' : '\0';
            // Zero with precision 0 has no digits, but its sign and padding still appear: %+.0d of
            // 0 gives a lone plus.
            char* first = magnitude == 0 && shape.precision == 0 ? end : decimal(end, magnitude);
            put_number(sink, shape, &sign, sign ? 1 : 0, first, size_t(end - first));
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            unsigned long long value;
            switch (length) {
            case Length::hh: value = static_cast<unsigned char>(va_arg(args, unsigned)); break;
            case Length::h: value = static_cast<unsigned short>(va_arg(args, unsigned)); break;
            case Length::l: value = va_arg(args, unsigned long); break;
            case Length::ll: value = va_arg(args, unsigned long long); break;
            case Length::j: value = va_arg(args, uintmax_t); break;
            case Length::z: value = va_arg(args, size_t); break;
            case Length::t: value = static_cast<unsigned long long>(va_arg(args, ptrdiff_t)); break;
            default: value = va_arg(args, unsigned); break;
            }
            if (shape.plus || shape.space || (conversion == 'u' && shape.alternate)) return false;
            char* first = end;
            if (value != 0 || shape.precision != 0)
                first = conversion == 'u' ? decimal(end, value) : hexadecimal(end, value, conversion == 'X');
            const char* prefix = conversion == 'X' ? "0X" : "0x";
            // Zero takes no prefix, so %#x of 0 is just 0.
            const size_t prefix_length = shape.alternate && value != 0 ? 2 : 0;
            put_number(sink, shape, prefix, prefix_length, first, size_t(end - first));
            break;
        }
        case 'c': {
            if (length != Length::none || shape.zero || shape.plus || shape.space || shape.alternate) return false;
            // A NUL character is stored and counted like any other, so the returned length can
            // exceed what strlen finds.
            const char ch = static_cast<char>(va_arg(args, int));
            put_padded(sink, shape, &ch, 1);
            break;
        }
        case 's': {
            if (length != Length::none || shape.zero || shape.plus || shape.space || shape.alternate) return false;
            const char* text = va_arg(args, const char*);
            if (!text) return false;
            // With a precision, at most that many bytes are read, so the text needs no terminator
            // within them.
            const size_t n = shape.precision < 0 ? std::strlen(text) : strnlen(text, size_t(shape.precision));
            put_padded(sink, shape, text, n);
            break;
        }
        default:
            return false;
        }
        // Stops early once the length no longer fits the int result; the last literal run is
        // checked in format_text.
        if (sink.length > size_t(INT_MAX)) return false;
    }
}

}  // namespace

// Tries the fast reader first and falls back to vsnprintf for the whole text, which starts again
// at the head of buffer.
int format_text(char* buffer, size_t size, const char* format, va_list args)
{
    // One byte is kept back for the NUL. Sizes 0 and 1 both give no room, and the text is then
    // only measured.
    Sink sink{buffer, size != 0 ? size - 1 : 0};
    va_list mine;
    // Reading arguments moves the list on, so the reader works on a copy and the fallback still
    // finds args at the first one.
    va_copy(mine, args);
    const bool known = format_known(sink, format, mine);
    va_end(mine);
    if (!known || sink.length > size_t(INT_MAX)) return std::vsnprintf(buffer, size, format, args);
    // With size 8, a text of 11 bytes gets its NUL at index 7 and one of 2 bytes at index 2.
    if (size != 0) buffer[sink.length < sink.room ? sink.length : sink.room] = '\0';
    return int(sink.length);
}

}  // namespace vesk
