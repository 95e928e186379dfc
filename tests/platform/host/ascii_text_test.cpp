// The shared text helpers: case changes leave every byte but the ASCII
// letters alone, and a leading number wraps as a 32-bit field does.
// A path's last component is cut at a DOS path's separators or a host
// path's. Joined paths and proper names are tested where the door and the
// data library use them.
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

TEST(AsciiText, PathNames)
{
    // A path, its name cut at a DOS path's separators, and at a host path's.
    const char* const cases[][3] = {
        {"NAME.TXT", "NAME.TXT", "NAME.TXT"},   {"C:NAME", "NAME", "C:NAME"},
        {"C:\\DIR\\N.A", "N.A", "C:\\DIR\\N.A"}, {"a/b\\c:d", "d", "b\\c:d"},
        {"/srv/bbs/", "", ""},                 {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(text_path_name(c[0]), c[1]) << c[0];
        EXPECT_STREQ(text_path_name(c[0], host_path_separators), c[2]) << c[0];
    }
    EXPECT_EQ(text_path_name_start("/srv/door.cfg", host_path_separators), 5u);
}

}  // namespace
