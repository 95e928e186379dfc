// Words of a text: the first word, the rest, and proper names.
#include "term/words.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vesk;

namespace {

// Checks that a run of spaces ends the first word and is skipped whole, and that a lone word
// leaves an empty rest.
TEST(Words, FirstWordRestAndProperName)
{
    char out[32];
    EXPECT_STREQ(door_first_word("BaudRate 2400", out), "BaudRate");
    EXPECT_STREQ(door_first_word("", out), "");
    EXPECT_STREQ(door_skip_word("BaudRate   2400 x"), "2400 x");
    EXPECT_STREQ(door_skip_word("Alone"), "");

    // A trailing newline is dropped but double spaces stay; an apostrophe starts no new capital,
    // so o'BRIEN gives O'brien.
    const struct {
        const char* in;
        const char* out;
    } names[] = {
        {"GREEN VALLEY  ROAD\n", "Green Valley  Road"},
        {"", ""},
        {"\n", ""},
        {"a", "A"},
        {"jOHN o'BRIEN", "John O'brien"},
        {" leading", " Leading"},
    };
    for (const auto& c : names) {
        // door_proper_name changes its argument in place, so each literal is first copied to
        // writable storage.
        char text[32];
        std::strcpy(text, c.in);
        door_proper_name(text);
        EXPECT_STREQ(text, c.out) << c.in;
    }
}

}  // namespace
