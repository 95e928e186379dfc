// The local emulation: each case is fed whole and again one byte at a time
// (one call per byte), and both must leave the same cells, cursor, colour
// and bytes for the caller.
#include "door/runtime.h"
#include "term/emulation.h"

#include "tests/term/term_fixture.h"

#include <functional>
#include <vector>

using namespace vesk;

namespace {

// A copy of everything a case is judged by, needed because the next feed overwrites both the
// screen and the line.
struct Shot {
    std::vector<uint8_t> cells;
    ScreenTextInfo info;
    int16_t current_attribute;
    std::string sent;
};

int enter_waits = 0;
int door_ends = 0;
// These count calls instead of waiting or ending anything. They capture nothing, which is why the
// counters are globals.
const EmulationHooks test_hooks{[] { ++enter_waits; }, [] { ++door_ends; }};

// Runs bytes through the emulator with the codes on. feed() and feed_both() start from a fresh
// screen and emulator at each call; tests that call the door functions directly go on from the
// state their last call left.
class EmulationTest : public TermTest {
protected:
    void SetUp() override
    {
        TermTest::SetUp();
        door_emulation_install_hooks(&test_hooks);
        enter_waits = door_ends = 0;
        door.display_codes_off = 0;
    }

    Shot shoot()
    {
        Shot s;
        // The page holds characters and colours, so feed_both() finds a difference anywhere on the
        // screen, not just in the rows a case looks at.
        s.cells.assign(video_memory(), video_memory() + video_page_bytes);
        s.info = text_info();
        s.current_attribute = door.current_attribute;
        s.sent = line.sent;
        return s;
    }

    // Fresh screen and emulator, then the bytes, whole or one by one.
    Shot feed(const std::string& bytes, bool one_by_one, uint8_t pass = 1)
    {
        video_reset();
        screen_init();
        door_emulation_reset_all();
        door_emulation_install_hooks(&test_hooks);
        line.forget();
        // No colour byte equals -1, so a value such as 0x1E read afterwards was stored during this
        // feed.
        door.current_attribute = -1;
        // One call per byte puts a call boundary at each place inside a sequence, so parameters
        // and state have to be kept between calls: ESC[1;33m takes seven of them.
        if (one_by_one)
            for (char ch : bytes) door_emulate_bytes(&ch, 1, pass);
        else
            door_emulate_bytes(bytes.data(), bytes.size(), pass);
        return shoot();
    }

    // Fed whole and byte by byte with the same result; the whole one is returned.
    Shot feed_both(const std::string& bytes, uint8_t pass = 1)
    {
        // The order matters: the whole feed comes last and leaves its result on the live screen,
        // which the checks read through row_text() and attribute_at() besides the returned Shot.
        const Shot split = feed(bytes, true, pass);
        const Shot whole = feed(bytes, false, pass);
        EXPECT_EQ(whole.cells, split.cells) << "cells differ when fed byte by byte";
        EXPECT_EQ(whole.info.cursor_column, split.info.cursor_column);
        EXPECT_EQ(whole.info.cursor_row, split.info.cursor_row);
        EXPECT_EQ(whole.info.attribute, split.info.attribute);
        EXPECT_EQ(whole.current_attribute, split.current_attribute);
        EXPECT_EQ(whole.sent, split.sent);
        return whole;
    }

    static std::string lettered(int rows)  // row N holds five of the Nth letter
    {
        std::string s;
        for (int r = 0; r < rows; ++r) s += std::string(5, static_cast<char>('a' + r)) + "\r\n";
        return s;
    }
    static std::string filled(int rows)  // rows 1..rows hold "row N"
    {
        std::string s;
        // The last row has its line end too, so filled(5) leaves the cursor at the start of row 6.
        for (int r = 1; r <= rows; ++r) s += "row " + std::to_string(r) + "\r\n";
        return s;
    }
};

// check takes cursor, colour and sent bytes from the Shot but text from the live screen, so it has
// to run before the next feed.
struct Case {
    const char* name;
    std::string input;
    std::function<void(const Shot&)> check;
};

int column_of(const Shot& s) { return s.info.cursor_column; }
int row_of(const Shot& s) { return s.info.cursor_row; }

TEST_F(EmulationTest, AnsiAndAvatarCasesGiveTheSameCellsWholeAndSplit)
{
    using S = const Shot&;
    // Strings with a NUL inside get an explicit length, since the literal alone would end there.
    // Colours are PC attributes: 1;33;44 is 8 + 6 in the low half and 1 in the high half, 0x1E,
    // and reverse makes it 0xE1. For 0;5;4;42 and then 8, blink gives 0x80, the green background
    // 0x20 and underline the blue 1; hidden then replaces that 1 by the background's 2, which
    // makes 0xA2.
    const std::vector<Case> cases = {
        {"colour 1;33;44", "\x1b[1;33;44m", [](S s) { EXPECT_EQ(s.info.attribute, 0x1E); }},
        {"colour keeps control block equal", "\x1b[1;33;44mX",
         [](S s) {
             EXPECT_EQ(s.current_attribute, 0x1E);
             EXPECT_EQ(attribute_at(1, 1), 0x1E);
         }},
        {"empty colour is 7", "\x1b[1;33;44m\x1b[m", [](S s) { EXPECT_EQ(s.info.attribute, 7); }},
        {"reverse swaps halves", "\x1b[1;33;44m\x1b[7m",
         [](S s) { EXPECT_EQ(s.info.attribute, 0xE1); }},
        {"blink, blue, hidden", "\x1b[0;5;4;42m\x1b[8m",
         [](S s) { EXPECT_EQ(s.info.attribute, 0xA2); }},
        {"up 10 from row 5", "\x1b[5;1H\x1b[10A", [](S s) { EXPECT_EQ(row_of(s), 1); }},
        {"row 5 column 10", "\x1b[5;10H",
         [](S s) {
             EXPECT_EQ(column_of(s), 10);
             EXPECT_EQ(row_of(s), 5);
         }},
        {"empty row is 1", "\x1b[9;9H\x1b[;10H",
         [](S s) {
             EXPECT_EQ(column_of(s), 10);
             EXPECT_EQ(row_of(s), 1);
         }},
        {"row only", "\x1b[9;9H\x1b[3H",
         [](S s) {
             EXPECT_EQ(column_of(s), 1);
             EXPECT_EQ(row_of(s), 3);
         }},
        {"row and column 0 mean 1", "\x1b[9;9H\x1b[0;0H",
         [](S s) {
             EXPECT_EQ(column_of(s), 1);
             EXPECT_EQ(row_of(s), 1);
         }},
        {"moves stay on the screen", "\x1b[99B\x1b[99C\x1b[5D\x1b[B",
         [](S s) {
             // 99 down and 99 right stop at row 25 and column 80. Five left makes 75, and one more
             // down changes nothing.
             EXPECT_EQ(column_of(s), 75);
             EXPECT_EQ(row_of(s), 25);
         }},
        {"move of 0 moves one", "\x1b[5;5H\x1b[0C", [](S s) { EXPECT_EQ(column_of(s), 6); }},
        {"fourth digit drops the sequence", "\x1b[1234m",
         [](S s) {
             // The digit 4 ends the sequence and is dropped with it. The m then arrives as plain
             // text, and no colour is set.
             EXPECT_EQ(row_text(1), "m");
             EXPECT_EQ(s.info.attribute, 7);
         }},
        {"eleventh parameter drops it", "\x1b[1;1;1;1;1;1;1;1;1;1;1;1m",
         [](S) { EXPECT_EQ(row_text(1), "1m"); }},
        {"ESC x shows both", "\x1b" "x", [](S) { EXPECT_EQ(row_text(1), "\x1b" "x"); }},
        {"save and restore", "\x1b[4;7H\x1b[s\x1b[20;1Hab\x1b[u*",
         [](S) { EXPECT_EQ(row_text(4), "      *"); }},
        {"?9h homes, l and unknown ignored", "\x1b[5;5H\x1b[?7h\x1b[?9l\x1b[?9h\x1b[3z",
         [](S s) {
             // ?9h brings the cursor home from row 5, column 5. Had the unknown ESC[3z after it
             // been drawn as text, the column would no longer be 1.
             EXPECT_EQ(column_of(s), 1);
             EXPECT_EQ(row_of(s), 1);
         }},
        {"ESC[2J clears and homes", filled(5) + "\x1b[2J",
         [](S s) {
             EXPECT_EQ(row_text(1), "");
             EXPECT_EQ(row_of(s), 1);
         }},
        {"ESC[J clears to the end of the screen", filled(5) + "\x1b[3;3H\x1b[J",
         [](S s) {
             EXPECT_EQ(row_text(2), "row 2");
             // The cell under the cursor, column 3, is cleared as well, which leaves "ro".
             EXPECT_EQ(row_text(3), "ro");
             EXPECT_EQ(row_text(4), "");
             EXPECT_EQ(column_of(s), 3);
         }},
        {"ESC[0J as ESC[J", filled(5) + "\x1b[3;3H\x1b[0J",
         [](S) { EXPECT_EQ(row_text(3), "ro"); EXPECT_EQ(row_text(5), ""); }},
        {"ESC[1J clears from the start", filled(5) + "\x1b[3;3H\x1b[1J",
         [](S) {
             EXPECT_EQ(row_text(2), "");
             // Columns 1 to 3 are blanked, the cursor's own among them. Column 4 was a space
             // already, so four spaces stand before the 3.
             EXPECT_EQ(row_text(3), "    3");
             EXPECT_EQ(row_text(4), "row 4");
         }},
        {"ESC[K to the end of line", filled(2) + "\x1b[1;3H\x1b[K",
         [](S) { EXPECT_EQ(row_text(1), "ro"); }},
        {"ESC[0K as ESC[K", filled(2) + "\x1b[1;3H\x1b[0K", [](S) { EXPECT_EQ(row_text(1), "ro"); }},
        {"ESC[1K from the start to the cursor", filled(2) + "\x1b[1;3H\x1b[1K",
         [](S s) {
             EXPECT_EQ(row_text(1), "    1");
             EXPECT_EQ(column_of(s), 3);
         }},
        {"ESC[2K the whole line", filled(2) + "\x1b[1;3H\x1b[2K",
         [](S) {
             EXPECT_EQ(row_text(1), "");
             EXPECT_EQ(row_text(2), "row 2");
         }},
        {"repeat 200", std::string("\x19*\xc8", 3),
         [](S) {
             // 200 = 80 + 80 + 40: the repeat runs on over the row ends.
             EXPECT_EQ(row_text(1), std::string(80, '*'));
             EXPECT_EQ(row_text(3), std::string(40, '*'));
         }},
        {"repeat 255 and 0", std::string("\x19-\xff\x19+\x00", 6),
         [](S s) {
             // 255 = 3 * 80 + 15. The second repeat has a count of 0 and draws no plus sign, so
             // the cursor stays right behind the last dash.
             EXPECT_EQ(row_text(4), std::string(15, '-'));
             EXPECT_EQ(column_of(s), 16);
         }},
        {"a NUL character repeated or filled is drawn",
         std::string("ab\x19\x00\x02" "c\x16\x08\x02\x01xyz", 13) +
             std::string("\x16\x08\x02\x01\x16\x0d\x07\x00\x00\x01", 10),
         [](S) {
             EXPECT_EQ(cells(1, 1, 5), std::string("ab\0\0c", 5));
             // The fill command gives 0 rows and 1 column and covers one row and two columns: both
             // numbers are one less than the size. x and y are overwritten, z stays.
             EXPECT_EQ(cells(1, 2, 3), std::string("\0\0z", 3));
         }},
        {"scroll down 2 over rows 5-10",
         filled(10) + std::string("\x16\x0b\x02\x05\x01\x0a\x50", 7),
         [](S) {
             // The parameters are lines, top, left, bottom, right: 2, 5, 1, 10, 80. Rows 5 to 8
             // move to rows 7 to 10, the old rows 9 and 10 are lost, and row 4 above the area
             // keeps its text.
             EXPECT_EQ(row_text(4), "row 4");
             EXPECT_EQ(row_text(5), "");
             EXPECT_EQ(row_text(6), "");
             EXPECT_EQ(row_text(7), "row 5");
             EXPECT_EQ(row_text(10), "row 8");
             EXPECT_EQ(row_text(11), "");
         }},
        {"scroll up 2 over columns 1-3 of rows 5-10",
         lettered(10) + std::string("\x16\x0a\x02\x05\x01\x0a\x03", 7),
         [](S) {
             EXPECT_EQ(row_text(4), "ddddd");
             // Only columns 1 to 3 move: row 5 takes ggg from row 7 and keeps its own ee.
             EXPECT_EQ(row_text(5), "gggee");
             EXPECT_EQ(row_text(8), "jjjhh");
             EXPECT_EQ(row_text(9), "   ii");
             EXPECT_EQ(row_text(10), "   jj");
         }},
        {"scroll up 6 over rows 5-10 blanks it",
         filled(10) + std::string("\x16\x0a\x06\x05\x01\x0a\x50", 7),
         [](S) {
             EXPECT_EQ(row_text(4), "row 4");
             // Six lines are the full height of the area, so no row is left to move and all of it
             // is cleared.
             for (int r = 5; r <= 10; ++r) EXPECT_EQ(row_text(r), "") << r;
         }},
        {"scroll past row 25 and column 80 stays on the screen",
         filled(3) + std::string("\x16\x0a\x01\x02\x01\xff\xff", 7),
         [](S) {
             // A bottom and a right edge of 255 are cut to 25 and 80, and the scroll by one line
             // still takes place from row 2 down.
             EXPECT_EQ(row_text(1), "row 1");
             EXPECT_EQ(row_text(2), "row 3");
         }},
        {"avatar colour, blink, moves and position",
         std::string("\x16\x01\x1e\x16\x02\x16\x08\x05\x0a\x16\x03\x16\x06\x16\x06\x16\x05", 17),
         [](S s) {
             // 0x1E with the blink bit 0x80 is 0x9E. From row 5, column 10, one up, two right and
             // one left give row 4, column 11.
             EXPECT_EQ(s.info.attribute, 0x9E);
             EXPECT_EQ(s.current_attribute, 0x9E);
             EXPECT_EQ(column_of(s), 11);
             EXPECT_EQ(row_of(s), 4);
         }},
        {"avatar clear to end of line", filled(1) + "\x16\x08\x01\x03\x16\x07",
         [](S) { EXPECT_EQ(row_text(1), "ro"); }},
        {"insert mode pushes the row right", "ABC\r\x16\tX\x16\x06Y",
         [](S) { EXPECT_EQ(row_text(1), "XAYC"); }},
        {"insert mode holds over area commands, ends with Ctrl-Y", "ABC\r\x16\t\x16\x0eX\x19-\x01Z",
         [](S) { EXPECT_EQ(row_text(1), "X-Z"); }},
        {"delete a character", "ABCD\x16\x08\x01\x02\x16\x0e",
         [](S s) {
             EXPECT_EQ(row_text(1), "ACD");
             EXPECT_EQ(column_of(s), 2);
         }},
        {"delete at column 80", std::string(80, 'x') + "\x16\x08\x01\x50\x16\x0e",
         [](S s) {
             // Only the last column is blanked; nothing is drawn in from the row below.
             EXPECT_EQ(row_text(1), std::string(79, 'x'));
             EXPECT_EQ(row_text(2), "");
             EXPECT_EQ(column_of(s), 80);
         }},
        {"pattern", "\x16\x19\x03" "ab-\x03",
         [](S) { EXPECT_EQ(row_text(1), "ab-ab-ab-"); }},
        {"pattern of no bytes draws nothing",
         std::string("\x16\x19\x03" "abc\x01|\x16\x19\x00\x05|", 13),
         [](S s) {
             // After a length of 0 the repeat count, here 5, follows directly. The second bar
             // shows that the command took no byte more and that text goes on after it.
             EXPECT_EQ(row_text(1), "abc||");
             EXPECT_EQ(column_of(s), 6);
         }},
        {"pattern of 127 bytes, 255 times", "\x16\x19\xff" + std::string(127, '.') + "\xff",
         [](S s) {
             // The length byte is 0xFF, yet 127 bytes follow: only its low seven bits count. The
             // 127 * 255 = 32385 dots scroll the screen many times and end on row 25.
             EXPECT_EQ(row_text(1), std::string(80, '.'));
             EXPECT_EQ(row_of(s), 25);
         }},
        {"clear area with colour, cut at column 80",
         std::string(160, '#') + std::string("\x16\x08\x01\x4c\x16\x0c\x9f\x01\x09", 9),
         [](S s) {
             // The area starts at column 76 (0x4c) and asks for two rows and ten columns, each
             // given less one. Columns past 80 are cut off and do not wrap into the next row.
             EXPECT_EQ(row_text(1), std::string(75, '#'));
             EXPECT_EQ(row_text(2), std::string(75, '#'));
             EXPECT_EQ(row_text(3), "");
             // This command drops the blink bit of 0x9F, which leaves 0x1F.
             EXPECT_EQ(attribute_at(80, 2), 0x1F);
             EXPECT_EQ(s.current_attribute, 0x1F);
             EXPECT_EQ(column_of(s), 76);
         }},
        {"fill area past row 25", std::string("\x16\x08\x18\x01\x16\x0d\x07*\x09\x02", 10),
         [](S s) {
             EXPECT_EQ(row_text(23), "");
             // Ten rows are asked for from row 24 (0x18). Only two exist, and the fill must not
             // scroll to make room for the others.
             EXPECT_EQ(row_text(24), "***");
             EXPECT_EQ(row_text(25), "***");
             EXPECT_EQ(row_of(s), 24);
         }},
        {"form feed clears in colour 7", "\x1b[44mtext\x16\t\x0c" "ab",
         [](S s) {
             EXPECT_EQ(row_text(1), "ab");
             EXPECT_EQ(s.info.attribute, 7);
         }},
        {"unknown avatar command ignored", "\x16\x7f" "a", [](S) { EXPECT_EQ(row_text(1), "a"); }},
        {"ESC is a parameter inside an avatar command", "\x16\x01\x1b" "a",
         [](S s) {
             // 0x1B is taken as the colour here and starts no ANSI sequence: a command that waits
             // for a parameter takes the next byte as it is.
             EXPECT_EQ(s.info.attribute, 0x1B);
             EXPECT_EQ(row_text(1), "a");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shot s = feed_both(c.input);
        c.check(s);
        // Passing on: the caller gets every byte.
        EXPECT_EQ(s.sent, c.input);
    }
}

TEST_F(EmulationTest, SequencesCarryOverBetweenCallsAndLines)
{
    door_emulate_text("\x1b[1;3", 1);
    // Completes the 33 begun in the call before, then ends with the first byte of an AVATAR
    // position. Its row 5 and column 10 arrive in the next two calls.
    door_emulate_text("3;44mA\r\n\x16", 1);
    door_emulate_text("\x08\x05", 1);
    door_emulate_text("\x0a" "B", 1);
    EXPECT_EQ(attribute_at(1, 1), 0x1E);
    EXPECT_EQ(row_text(5), "         B");
}

TEST_F(EmulationTest, InformationCodesWriteToBothSidesAndAreNotPassed)
{
    std::strcpy(door.user_name, "Jane Q Caller");
    std::strcpy(door.user_password, "SECRET");
    door.user_flags[1] = 0x05;
    door.user_time_left = 42;
    door.baud_rate = 38400;
    std::strcpy(door.event_start_time, "04:30");
    door.user_attribute2 = 0x02;
    door.user_uploads = 3;
    door.user_downloads = 9;
    struct Code {
        std::string input, shown;
    };
    const Code codes[] = {
        {"\x06" "A", "Jane Q Caller"}, {"\x06" "W", "Jane"}, {"\x06" "C", "******"},
        {"\x06" "I", "X-X-----"},      {"\x06" "8", "ON"},   {"\x06" "X", "OFF"},
        {"\x06" "9", "3:9"},           {"\x0b" "Q", "42"},   {"\x0b" "R", "38400"},
        {"\x0b" "V", "04:30"},         {"\x0b" "N", "00"},   {"\x06" "7", ""},
        {"\x0b" "?", ""},
    };
    for (const Code& c : codes) {
        SCOPED_TRACE(c.input);
        // The brackets show where the text begins and ends, and that neither the code byte nor its
        // letter is left over. In the split feed the letter comes one call after the code byte.
        const Shot s = feed_both("<" + c.input + ">");
        EXPECT_EQ(row_text(1), "<" + c.shown + ">");
        EXPECT_EQ(s.sent, "<" + c.shown + ">");
    }
}

TEST_F(EmulationTest, CodesOffShowsTheCodesAsCharacters)
{
    // With this set, 0x01 and 0x0B X are plain characters too, and the counters below show that
    // neither hook was called.
    door.display_codes_off = 1;
    std::strcpy(door.user_name, "Jane");
    const Shot s = feed_both("\x06" "A\x01\x0b" "X");
    EXPECT_EQ(row_text(1), "\x06" "A\x01\x0b" "X");
    EXPECT_EQ(s.sent, "\x06" "A\x01\x0b" "X");
    EXPECT_EQ(enter_waits, 0);
    EXPECT_EQ(door_ends, 0);
}

TEST_F(EmulationTest, EnterWaitAndDoorEndGoThroughTheHooks)
{
    // One feed and not feed_both(): the counters go back to 0 only in SetUp(), so two feeds would
    // make both of them 2.
    const Shot s = feed("one\x01two\x0bXthree", false);
    EXPECT_EQ(enter_waits, 1);
    EXPECT_EQ(door_ends, 1);
    EXPECT_EQ(s.sent, "onetwothree");
    // What came before the wait has reached the caller before it.
    EXPECT_EQ(line.blocks.front(), "one");
}

TEST_F(EmulationTest, DispEmuAndEmulateSendAsAsked)
{
    door_disp_emu("\x1b[31mred", 0);
    EXPECT_EQ(line.sent, "");
    EXPECT_EQ(row_text(1), "red");
    EXPECT_EQ(attribute_at(1, 1), 0x04);

    door.display_codes_off = 1;
    door_disp_emu("\x06" "A", 1);
    EXPECT_EQ(line.sent, "\x06" "A");
    // The text goes out as one block, not as a block for each byte.
    EXPECT_EQ(line.blocks.size(), 1u);

    line.forget();
    // Three single calls make up one repeat command with a count of 0. Each byte is sent on, but
    // nothing is drawn, so row 1 stays as it was.
    door_emulate('\x19');
    door_emulate('=');
    door_emulate('\0');
    EXPECT_EQ(line.sent, std::string("\x19=\0", 3));
    EXPECT_EQ(row_text(1), "red\x06" "A");
}

TEST_F(EmulationTest, FillAreaKeepsTheCursorAndNeverScrolls)
{
    screen_gotoxy(5, 5);
    // The far corner at column 200, row 90 is cut to 80 and 25. That leaves columns 70 to 80,
    // eleven wide, and the last cell of the screen is written without a scroll.
    door_fill_area(70, 24, 200, 90, '%');
    EXPECT_EQ(row_text(25), std::string(69, ' ') + std::string(11, '%'));
    EXPECT_EQ(row_text(1), "");
    EXPECT_EQ(text_info().cursor_column, 5);
    EXPECT_EQ(text_info().cursor_row, 5);
    // Scrolling is allowed again afterwards.
    screen_gotoxy(80, 25);
    // A character in the last cell scrolls the screen, so row 25 arrives on row 24 with ten
    // percent signs and the new character. Had the fill left scrolling off, it would still be on
    // row 25.
    screen_putch('!');
    EXPECT_EQ(row_text(24), std::string(69, ' ') + std::string(10, '%') + "!");
}

TEST_F(EmulationTest, DisplayResetKeepsTheSavedCursor)
{
    // Saves row 3, column 4, goes home and leaves ESC[1 unfinished. The reset forgets the
    // unfinished sequence, so the m after it is plain text on row 1, but it keeps the saved place,
    // where ESC[u puts the star.
    door_emulate_text("\x1b[3;4H\x1b[s\x1b[H\x1b[1", 0);
    door_emulation_reset();
    door_emulate_text("m\x1b[u*", 0);
    EXPECT_EQ(row_text(1), "m");
    EXPECT_EQ(row_text(3), "   *");
}

TEST_F(EmulationTest, GarbageNeverLeavesTheScreen)
{
    // A fixed seed makes the 200000 bytes the same on each run. Codes are on, so Enter waits and
    // door ends can turn up among them; the test hooks only count those, and the feed runs to its
    // end.
    uint32_t seed = 12345;
    std::string bytes;
    for (int k = 0; k < 200000; ++k) {
        seed = seed * 1103515245 + 12345;
        bytes += static_cast<char>(seed >> 24);
    }
    door_emulation_install_hooks(&test_hooks);
    door_emulate_bytes(bytes.data(), bytes.size(), 1);
    const ScreenTextInfo i = text_info();
    EXPECT_GE(i.cursor_column, 1);
    EXPECT_LE(i.cursor_column, 80);
    EXPECT_LE(i.cursor_row, 25);
}

}  // namespace
