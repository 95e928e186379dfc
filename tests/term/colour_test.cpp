// Colour descriptions: the attribute each description gives, case, word
// limits, the terminator, and a table of words of another language.
#include "term/colour.h"

#include "tests/term/term_fixture.h"

using namespace vesk;

namespace {

class ColourTest : public TermTest {};

TEST_F(ColourTest, DescriptionsGiveTheirAttributes)
{
    const struct {
        const char* text;
        uint8_t attribute;
    } cases[] = {
        {"bright cyan", 0x0B},
        {"bright blue on cyan", 0x39},
        {"white on blue", 0x17},
        {"bright", 0x0F},
        {"on red", 0x04},
        {"", 0x07},
        {"purple", 0x07},
        {"YELLOW", 0x06},
        {"bright yellow", 0x0E},
        {"brown on grey", 0x76},
        {"flashing red on black", 0x84},
        {"  \tBrIgHt\t GREEN  ", 0x0A},
        {"red green blue", 0x14},
        {"bright bright", 0x0F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(door_parse_colour(c.text), c.attribute);
        EXPECT_EQ(*door_read_colour(c.text, 0).end, '\0');
    }
}

TEST_F(ColourTest, TerminatorEndsTheDescription)
{
    const char text[] = "bright red`green";
    const ColourReading reading = door_read_colour(text, '`');
    EXPECT_EQ(reading.attribute, 0x0C);
    EXPECT_EQ(reading.end, text + 10);
    EXPECT_EQ(door_parse_colour(text), 0x0F);  // "red`green" is one unknown word
}

TEST_F(ColourTest, LongWordsAreCutAndDoNotOverflow)
{
    const std::string word(39, 'B');
    EXPECT_EQ(door_parse_colour((word + " blue").c_str()), 0x01);
    EXPECT_EQ(door_parse_colour((std::string(300, 'B') + " blue").c_str()), 0x01);
    // The longest colour word the table holds (32 characters) matches.
    const std::string longest(door_keyword_size - 1, 'B');
    std::strcpy(door.colour_names[1], longest.c_str());
    EXPECT_EQ(door_parse_colour(longest.c_str()), 0x01);
    EXPECT_EQ(door_parse_colour((longest + "B").c_str()), 0x07);
    // A stored word that fills its field without a terminator is not read
    // on into the next word of the table.
    std::memset(door.colour_names[1], 'C', door_keyword_size);
    EXPECT_EQ(door_parse_colour((std::string(door_keyword_size, 'C') + "GREEN").c_str()), 0x07);
    EXPECT_EQ(door_parse_colour(std::string(door_keyword_size, 'C').c_str()), 0x01);
}

TEST_F(ColourTest, WordsOfAnotherLanguage)
{
    std::strcpy(door.colour_names[4], "punainen");
    std::strcpy(door.colour_names[10], "KIRKAS");
    EXPECT_EQ(door_parse_colour("kirkas PUNAINEN"), 0x0C);
    EXPECT_EQ(door_parse_colour("bright red"), 0x07);
    // An empty slot stands for the built-in word.
    door.colour_names[2][0] = '\0';
    EXPECT_EQ(door_parse_colour("green"), 0x02);
}

// A description read again is the same attribute, and a change of the
// colour words holds at once for descriptions read before it.
TEST_F(ColourTest, TextsReadAgainFollowTheColourWords)
{
    for (int round = 0; round < 2; ++round) EXPECT_EQ(door_parse_colour("bright red"), 0x0C);
    std::strcpy(door.colour_names[4], "ROT");
    EXPECT_EQ(door_parse_colour("bright red"), 0x0F);  // "red" is no colour word now
    EXPECT_EQ(door_parse_colour("bright rot"), 0x0C);
    std::strcpy(door.colour_names[4], "RED");
    EXPECT_EQ(door_parse_colour("bright red"), 0x0C);
    // Many texts in turn: each one still gives its own attribute.
    const char* const texts[] = {"blue", "green", "cyan", "red", "magenta", "yellow", "white",
                                 "brown", "grey", "black", "bright blue", "bright green",
                                 "bright cyan", "bright magenta", "flashing red", "red on blue",
                                 "green on red", "blue"};
    const uint8_t attributes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x06, 0x07,
                                  0x00, 0x09, 0x0A, 0x0B, 0x0D, 0x84, 0x14, 0x42, 0x01};
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(texts); ++i) {
            SCOPED_TRACE(texts[i]);
            EXPECT_EQ(door_parse_colour(texts[i]), attributes[i]);
        }
}

}  // namespace
