// Fuzz target of the house's formatter: a conversion built from the input
// (flags, width and precision as digits or *, a length, a conversion, text
// before and after it) with arguments from the input, formatted into a
// buffer of a size from the input, gives the bytes and the result of the C
// library's vsnprintf.
#include "term/format.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

using namespace vesk;

namespace {

// Reads the input front to back and gives zeros once it is used up, so even an empty input yields
// a complete format and arguments.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint64_t word()
    {
        // The first byte read ends up highest, and missing bytes become zeros at the low end: with
        // only 01 02 left the value is 0x0102000000000000.
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value = value << 8 | byte();
        return value;
    }
    // Up to limit bytes of literal text; a percent sign comes doubled.
    std::string literal(size_t limit)
    {
        std::string text;
        // The first byte gives the count, 0 to limit. A NUL uses up one of the count but is
        // dropped, since it would end the C string early; doubled percent signs can make the
        // result up to twice limit long.
        for (size_t n = byte() % (limit + 1); n > 0; --n) {
            const char ch = char(byte());
            if (ch == '\0') continue;
            text += ch;
            if (ch == '%') text += '%';
        }
        return text;
    }
};

// Turns the arguments into the va_list that format_text takes, so that compare can call it just as
// it calls theirs.
int ours(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = format_text(buffer, size, format, args);
    va_end(args);
    return length;
}

int theirs(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return length;
}

void fail(const char* format)
{
    std::fprintf(stderr, "property failed: \"%s\" differs from vsnprintf\n", format);
    std::abort();
}

// The format with the * values first, then the argument, through both.
template <typename... Args>
void compare(const std::string& format, size_t size, Args... args)
{
    static char mine[1 << 16], reference[1 << 16];
    // Both buffers start with the same pattern, one byte beyond the size passed on. The comparison
    // thus also covers what lies after the terminator and a write just past the end; with size 0
    // that one byte is still checked.
    std::memset(mine, 0x55, size + 1);
    std::memset(reference, 0x55, size + 1);
    const int length = ours(mine, size, format.c_str(), args...);
    const int expected = theirs(reference, size, format.c_str(), args...);
    if (length != expected || std::memcmp(mine, reference, size + 1) != 0) fail(format.c_str());
}

// The arguments must match the stars in number and order, width before precision, or the
// conversion would read the wrong one. A single star takes width even when it stands for the
// precision.
template <typename T>
void with_stars(const std::string& format, size_t size, int stars, int width, int precision, T value)
{
    if (stars == 0) compare(format, size, value);
    if (stars == 1) compare(format, size, width, value);
    if (stars == 2) compare(format, size, width, precision, value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The order of the reads below gives each input byte its meaning, so moving one changes what a
    // saved input tests.
    Input in{data, size};
    // From 0 to 95, so long results get cut off and a size of 0 asks for the length alone.
    const size_t buffer_size = in.byte() % 96;
    std::string format = in.literal(12) + '%';

    const uint8_t flags = in.byte();
    for (int bit = 0; bit < 5; ++bit)
        if (flags & (1 << bit)) format += "-+ 0#"[bit];
    int stars = 0;
    // Widths and precisions: small ones, and now and then one past the
    // formatter's own limit.
    auto count = [&]() { return std::to_string(in.byte() & 0x80 ? in.word() % 3000000 : in.byte() % 40); };
    // The remainder by 3 picks the width and the quotient picks the precision: 11 gives '*' (11 %
    // 3 = 2) and ".*" (11 / 3 = 3), so two stars.
    const uint8_t shape = in.byte();
    if (shape % 3 == 1) format += count();
    if (shape % 3 == 2) format += '*', ++stars;
    if ((shape / 3) % 4 == 1) format += '.';
    if ((shape / 3) % 4 == 2) format += '.' + count();
    if ((shape / 3) % 4 == 3) format += ".*", ++stars;
    // The cast to 16 bits makes negative values possible: a negative star width means
    // left-justified, a negative star precision counts as none given.
    const int width = int(int16_t(in.byte() << 8 | in.byte()));
    const int precision = int(int16_t(in.byte() << 8 | in.byte())) % 300;

    static const char* const lengths[] = {"", "hh", "h", "l", "ll", "j", "z", "t", "L"};
    const std::string length = lengths[in.byte() % 9];
    static const char conversions[] = "diuxXcsfegaop%";
    const char conversion = conversions[in.byte() % (sizeof conversions - 1)];
    const uint64_t value = in.word();
    std::string text = in.literal(60);
    // Needs the top three bits, which the flag characters above leave unused.
    const bool null_text = (flags & 0xE0) == 0xE0;
    format += length + conversion + in.literal(8);

    const bool integer = std::strchr("diuxXo", conversion) != nullptr;
    // An integer conversion with L has no defined argument type, so it matches no branch and is
    // not compared.
    if (integer && length != "L") {
        // Each length with the type its conversion reads.
        const bool is_signed = conversion == 'd' || conversion == 'i';
        if (length == "l")
            is_signed ? with_stars(format, buffer_size, stars, width, precision, long(value))
                      : with_stars(format, buffer_size, stars, width, precision, (unsigned long)value);
        else if (length == "ll" || length == "j")
            is_signed ? with_stars(format, buffer_size, stars, width, precision, (long long)value)
                      : with_stars(format, buffer_size, stars, width, precision, (unsigned long long)value);
        else if (length == "z" || length == "t")
            is_signed ? with_stars(format, buffer_size, stars, width, precision, (ptrdiff_t)value)
                      : with_stars(format, buffer_size, stars, width, precision, size_t(value));
        else
            is_signed ? with_stars(format, buffer_size, stars, width, precision, int(value))
                      : with_stars(format, buffer_size, stars, width, precision, unsigned(value));
    } else if (conversion == 's' && length.empty()) {
        with_stars(format, buffer_size, stars, width, precision, null_text ? nullptr : text.c_str());
    } else if (conversion == 'c' && length.empty()) {
        with_stars(format, buffer_size, stars, width, precision, int(value));
    } else if (std::strchr("fega", conversion) && (length.empty() || length == "l")) {
        // Copying the bits rather than converting the number also reaches infinities, NaNs and
        // subnormals. The l length changes nothing for a double, while L would need a long double
        // and is left out.
        double number;
        std::memcpy(&number, &value, sizeof number);
        with_stars(format, buffer_size, stars, width, precision, number);
    } else if (conversion == 'p' && length.empty()) {
        with_stars(format, buffer_size, stars, width, precision, reinterpret_cast<void*>(uintptr_t(value)));
    } else if (conversion == '%' && stars == 0) {
        // A doubled percent sign reads no argument; the 0 only fills the call and is ignored.
        compare(format, buffer_size, 0);
    }
    return 0;
}
