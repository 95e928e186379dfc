// The shared text helpers: case changes leave every byte but the ASCII
// letters alone, and a leading number wraps as a 32-bit field does.
// Joined paths and proper names are tested where the door and the data
// library use them.
#include "platform/host/ascii_text.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

TEST(AsciiText, CaseChangesTouchOnlyAsciiLetters)
{
    char text[] = "abz AZ \x84\xE9@[`{";
    EXPECT_STREQ(ascii_upper_case(text), "ABZ AZ \x84\xE9@[`{");
    char words[] = "\x8E\x8EH \xE9Tag";
    EXPECT_STREQ(ascii_capitalise_words(words), "\x8E\x8Eh \xE9tag");
}

TEST(AsciiText, LeadingNumber)
{
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"2400 BPS", 2400}, {"  \t-5", 0xFFFFFFFBu}, {"+7x", 7}, {"KB", 0},
        {"", 0},            {"- 3", 0},              {"4294967297", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ascii_leading_number(c.text), c.value) << c.text;
}

}  // namespace
