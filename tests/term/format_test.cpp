// The house's formatter against the C library's vsnprintf: the same bytes
// and the same result for every buffer size from none to room to spare, in
// the conversions it writes itself and in those it leaves to vsnprintf.
#include "term/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/types.h>

using namespace vesk;

// The forms the compiler warns of (flags it calls ignored, an empty format)
// are part of what the tests feed.
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#pragma GCC diagnostic ignored "-Wformat-zero-length"
#pragma GCC diagnostic ignored "-Wformat-overflow"

namespace {

int ours(char* buffer, size_t size, const char* format, va_list args) { return format_text(buffer, size, format, args); }

// The format with its arguments through both, whole and cut at every size.
void expect_same(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void expect_same(int line, const char* format, ...)
{
    SCOPED_TRACE(testing::Message() << "line " << line << ": \"" << format << '"');
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    char expected[600];
    const int expected_length = std::vsnprintf(expected, sizeof expected, format, copy);
    va_end(copy);
    ASSERT_LT(expected_length, int(sizeof expected));
    for (size_t size = 0; size <= size_t(expected_length) + 2; ++size) {
        char got[600];
        std::memset(got, '#', sizeof got);
        va_copy(copy, args);
        const int length = ours(got, size, format, copy);
        va_end(copy);
        ASSERT_EQ(length, expected_length) << "size " << size;
        const size_t stored = size == 0 ? 0 : std::min(size - 1, size_t(expected_length));
        ASSERT_EQ(std::string(got, stored), std::string(expected, stored)) << "size " << size;
        if (size != 0) {
            ASSERT_EQ(got[stored], '\0') << "size " << size;
        }
        ASSERT_EQ(got[size == 0 ? 0 : stored + 1], '#') << "size " << size;
    }
    va_end(args);
}

#define SAME(...) expect_same(__LINE__, __VA_ARGS__)

TEST(FormatTest, TextAndCharacters)
{
    SAME("");
    SAME("plain text, no conversions");
    SAME("100%% sure, %%%% twice");
    SAME("[%s] [%10s] [%-10s] [%.3s] [%10.2s] [%-6.0s]", "abcdef", "abc", "abc", "abcdef", "abcdef", "xyz");
    SAME("[%s][%5s]", "", "");
    SAME("[%*s] [%-*s] [%*s] [%.*s] [%.*s]", 8, "ab", 8, "ab", -8, "ab", 2, "abc", -1, "abc");
    SAME("[%c%c%c] [%5c] [%-5c] [%*c]", 'a', 'b', 'c', 'x', 'y', -3, 'z');
    SAME("a NUL [%c] inside", '\0');
    SAME("[%c]", 0x1FE);
    // The precision bounds what is read: the text need not end.
    const char unterminated[3] = {'a', 'b', 'c'};
    SAME("[%.3s]", unterminated);
}

TEST(FormatTest, SignedNumbers)
{
    SAME("[%d] [%i] [%d] [%d] [%d]", 0, 42, -42, INT32_MAX, INT32_MIN);
    SAME("[%5d] [%-5d] [%05d] [%-05d] [%+d] [% d] [%+ d] [% 5d] [%+05d]", 42, 42, -42, 42, 7, 7, 7, -7, 7);
    SAME("[%.3d] [%.3d] [%8.3d] [%-8.3d] [%08.3d] [%.0d] [%5.0d] [%+.0d] [%.d]", 7, -7, 7, -7, 7, 0, 0, 0, 0);
    SAME("[%06d] [%06d] [%6d] [%01d] [%0d]", 123, -123, 123456789, 5, -5);
    SAME("[%*d] [%-*d] [%*d] [%0*d] [%.*d] [%.*d] [%*.*d]", 6, 1, 6, 2, -6, 3, 6, -4, 4, 5, -2, 6, 7, 3, 8);
    SAME("[%ld] [%li] [%lld] [%ld]", 1234567890123L, -1L, LLONG_MIN, LONG_MAX);
    SAME("[%hd] [%hhd] [%hd] [%hhd]", 70000, 200, -32768, -128);
    SAME("[%jd] [%zd] [%td] [%zi]", INTMAX_MIN, ssize_t(-5), ptrdiff_t(-77), ssize_t(99));
}

TEST(FormatTest, UnsignedAndHexadecimalNumbers)
{
    SAME("[%u] [%u] [%lu] [%llu] [%zu] [%ju]", 0u, UINT32_MAX, ULONG_MAX, 12345678901234567ULL, size_t(1) << 40,
         UINTMAX_MAX);
    SAME("[%hu] [%hhu] [%hu] [%hhu]", 70000u, 300u, 65535u, 255u);
    SAME("[%x] [%X] [%x] [%lx] [%llX] [%hx] [%hhx] [%zx]", 0u, 0xABCDEFu, UINT32_MAX, 0x123456789abcUL,
         0xFEDCBA9876543210ULL, 0x12345u, 0x1FFu, size_t(0xbeef));
    SAME("[%#x] [%#X] [%#x] [%#8x] [%#-8x] [%#08x] [%#.4x] [%#10.4X] [%#.0x]", 255u, 255u, 0u, 255u, 255u,
         255u, 255u, 255u, 0u);
    SAME("[%08x] [%-8X] [%.6x] [%08.3x] [%.0x] [%5.0x] [%tx]", 0xbeefu, 0xbeefu, 0xbeefu, 0xbeefu, 0u, 0u,
         ptrdiff_t(-1));
    SAME("[%5u] [%-5u] [%05u] [%.3u] [%.0u] [%*u]", 42u, 42u, 42u, 7u, 0u, 4, 9u);
}

TEST(FormatTest, ADoorsLineWithColourDescriptions)
{
    SAME("`bright cyan`%06d `white`%-22s `bright yellow on blue`%s`grey` %-9s `bright white`%s\r\n", 4711,
         "SYSOP.ZIP", "Sat 12-26", "14 KiB", "The door's own files");
}

// What the house's reader leaves to vsnprintf comes out as vsnprintf writes
// it, the conversions around it included.
TEST(FormatTest, TheRestIsTheCLibrarys)
{
    SAME("[%d] [%f] [%s]", 1, 3.25, "after");
    SAME("[%.2e] [%g] [%10.3f] [%a]", 12345.678, 0.0001, -2.5, 1.0);
    SAME("[%o] [%#o] [%p]", 8u, 8u, static_cast<void*>(nullptr));
    SAME("[%2$s %1$s]", "world", "hello");
    SAME("[%s] [%.3s] [%10s]", static_cast<const char*>(nullptr), static_cast<const char*>(nullptr),
         static_cast<const char*>(nullptr));
    SAME("[%+u] [% x] [%#d] [%#u] [%05s] [%-05c]", 5u, 5u, 5, 5u, "ab", 'c');
    SAME("[%ls] [%lc]", L"wide", wint_t(L'w'));
    SAME("[%Lf] [%qd] [%'d]", 1.5L, 5LL, 1234567);
    SAME("[%5-d] [%-+ 0#5d]", 5, 5);
}

TEST(FormatTest, WidthsPastTheLimitAreTheCLibrarys)
{
    // A buffer too small for the text: only the length and the first bytes.
    char got[8], expected[8];
    auto both = [&](const char* format, ...) {
        va_list args, copy;
        va_start(args, format);
        va_copy(copy, args);
        const int expected_length = std::vsnprintf(expected, sizeof expected, format, copy);
        va_end(copy);
        const int length = ours(got, sizeof got, format, args);
        va_end(args);
        EXPECT_EQ(length, expected_length) << format;
        EXPECT_STREQ(got, expected) << format;
    };
    both("%2000000d|", 5);
    both("%*d|", 2000000, 5);
    both("%.2000000d|", 5);
    both("%*s|", -2000000, "x");
    both("%d%", 5);
}

}  // namespace
