// Text output: the exact bytes the caller receives for colour changes,
// formatted text with colour codes, clearing, cursor moves and repetition,
// and what the local screen shows at the same time.
#include "term/output.h"

#include "tests/term/term_fixture.h"

using namespace vesk;

namespace {

// Sets the caller's abilities in door (ANSI, AVATAR, RIP or none), calls an output function and
// compares three results: the bytes in line.sent, the local screen through row_text and
// attribute_at, and door.current_attribute. That attribute is the shared state behind most colour
// results, because a change is sent relative to it and -1 means that it is unknown. Loops over
// cases therefore set it again and call line.forget() before each one.
const std::string esc = "\x1b";

class OutputTest : public TermTest {};

// The attributes are 16 bits wide so that -1, the unknown colour, stays distinct from 0 to 255.
struct AnsiCase {
    int16_t from;
    int16_t to;
    uint8_t full_codes;
    std::string expected;
};

// Bright and blink can be switched on alone, but switching either off takes a reset, after which
// both colours must be sent again: 0x07 to 0x0F is just 1, while 0x0F to 0x07 is 0;37;40. PC and
// ANSI number the colours differently, so 0x1E, bright with foreground 6 on background 1, becomes
// 1;33;44.
TEST_F(OutputTest, AnsiColourChangesSendOnlyWhatDiffers)
{
    const AnsiCase cases[] = {
        {0x07, 0x0F, 0, esc + "[1m"},
        {0x0F, 0x07, 0, esc + "[0;37;40m"},
        {0x07, 0x1F, 0, esc + "[1;44m"},
        {0x8F, 0x0F, 0, esc + "[0;1;37;40m"},
        {-1, 0x1E, 0, esc + "[0;1;33;44m"},
        {0x07, 0x87, 0, esc + "[5m"},
        {0x17, 0x12, 0, esc + "[32m"},
        {0x1E, 0x1E, 0, ""},
        {0x1E, 0x1E, 1, esc + "[0;1;33;44m"},
        {-1, 0x8C, 0, esc + "[0;5;1;31;40m"},
    };
    for (const AnsiCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        door.user_ansi = 1;
        door.full_colour_codes = c.full_codes;
        door.current_attribute = c.from;
        line.forget();
        door_set_attrib(c.to);
        EXPECT_EQ(line.sent, c.expected);
        EXPECT_EQ(door.current_attribute, c.to);
        EXPECT_EQ(text_info().attribute, c.to);
    }
}

// AVATAR wins when the caller has both. The command is 0x16, 0x01 and the attribute itself; an
// unchanged colour sends nothing unless full codes are on, and -1 means no change.
TEST_F(OutputTest, AvatarColourChangeIsThreeBytesAndNeverAnsi)
{
    door.user_avatar = 1;
    door.user_ansi = 1;
    door_set_attrib(0x1E);
    EXPECT_EQ(line.sent, std::string("\x16\x01\x1e", 3));
    line.forget();
    door_set_attrib(0x1E);
    EXPECT_EQ(line.sent, "");
    door.full_colour_codes = 1;
    door_set_attrib(0x1E);
    EXPECT_EQ(line.sent, std::string("\x16\x01\x1e", 3));
    line.forget();
    door_set_attrib(-1);
    EXPECT_EQ(line.sent, "");
    EXPECT_EQ(door.current_attribute, 0x1E);
}

TEST_F(OutputTest, PlainCallerGetsNoColourAndTheLocalColourStays)
{
    screen_set_attrib(0x07);
    door_set_attrib(0x1F);
    EXPECT_EQ(door.last_error, error_no_ansi_or_avatar);
    EXPECT_EQ(line.sent, "");
    EXPECT_EQ(text_info().attribute, 0x07);
    EXPECT_EQ(door.current_attribute, -1);
}

struct PrintfCase {
    const char* text;
    std::string sent;
    std::string shown;
    int16_t attribute;  // current_attribute afterwards
};

// An empty or unknown description gives 0x07, and one left open at the end of the text still
// applies. In bright blue on cyan, background 3, the bright bit 8 and foreground 1 make 0x39.
// After the @ comes one raw attribute byte; 0xFF leaves the colour alone, and an @ or a backquote
// that ends the text is dropped.
TEST_F(OutputTest, FormattedTextInterpretsColourAndAttributeCodes)
{
    const PrintfCase cases[] = {
        {"Hello `bright white`world", "Hello " + esc + "[0;1;37;40mworld", "Hello world", 0x0F},
        {"a``b", "a" + esc + "[0;37;40mb", "ab", 0x07},
        {"a`purple`b", "a" + esc + "[0;37;40mb", "ab", 0x07},
        {"a`bright blue on cyan`", "a" + esc + "[0;1;34;46m", "a", 0x39},
        {"a`bright", "a" + esc + "[0;1;37;40m", "a", 0x0F},
        {"abc`", "abc", "abc", -1},
        {"x@\x1Fy", "x" + esc + "[0;1;37;44my", "xy", 0x1F},
        {"x@\xFFy", "xy", "xy", -1},
        {"abc@", "abc", "abc", -1},
        {"@\x1E", esc + "[0;1;33;44m", "", 0x1E},
        {"no codes here", "no codes here", "no codes here", -1},
    };
    for (const PrintfCase& c : cases) {
        SCOPED_TRACE(c.text);
        door.user_ansi = 1;
        door.current_attribute = -1;
        line.forget();
        screen_clear();
        // The text goes in as an argument, so codes are read after formatting and work inside
        // arguments too.
        door_printf("%s", c.text);
        EXPECT_EQ(line.sent, c.sent);
        EXPECT_EQ(row_text(1), c.shown);
        EXPECT_EQ(door.current_attribute, c.attribute);
    }
}

TEST_F(OutputTest, FormattedTextColoursTheLocalScreen)
{
    door.user_ansi = 1;
    door_printf("Hi `bright white on blue`there%d", 5);
    EXPECT_EQ(row_text(1), "Hi there5");
    EXPECT_EQ(attribute_at(1, 1), 0x07);
    EXPECT_EQ(attribute_at(4, 1), 0x1F);
    EXPECT_EQ(attribute_at(9, 1), 0x1F);
}

TEST_F(OutputTest, CodesOffShowsDescriptionsLiterally)
{
    door.user_ansi = 1;
    door.colour_code_char = 0;
    door.attrib_code_char = 0;
    door_printf("a`bright`@b");
    EXPECT_EQ(line.sent, "a`bright`@b");
    EXPECT_EQ(row_text(1), "a`bright`@b");
}

// A coloured line reaches the line in one write, colour changes included,
// after one kernel run.
TEST_F(OutputTest, AColouredLineIsOneWrite)
{
    door.user_ansi = 1;
    const std::string first(200, 'a'), second(200, 'b');
    door_printf("`bright cyan`%s`white on blue`%s@\x1F!", first.c_str(), second.c_str());
    ASSERT_EQ(line.blocks.size(), 1u);
    // From bright cyan to white on blue, bright has to go off, hence the reset in 0;37;44. From
    // there 0x1F differs from 0x17 only in the bright bit, hence the lone 1.
    EXPECT_EQ(line.blocks[0], esc + "[0;1;36;40m" + first + esc + "[0;37;44m" + second +
                                  esc + "[1m!");
    EXPECT_EQ(kernel_runs, 1);

    door.user_avatar = 1;
    line.forget();
    door_printf("`red`%s", first.c_str());
    ASSERT_EQ(line.blocks.size(), 1u);
    EXPECT_EQ(line.blocks[0], std::string("\x16\x01\x04", 3) + first);
}

// Formatted text and plain text of any length go out whole, with or
// without colour codes, and the line end stays at the end.
TEST_F(OutputTest, LongTextGoesOutWhole)
{
    door.user_ansi = 1;
    // 70000 characters are more than a 16-bit length can count. The same text then goes through
    // with the codes off and through door_disp_str.
    const std::string text(70000, 'x');
    door_printf("`bright`%s\r\n", text.c_str());
    EXPECT_EQ(line.sent, esc + "[0;1;37;40m" + text + "\r\n");
    line.forget();
    door.colour_code_char = 0;
    door.attrib_code_char = 0;
    door_printf("%s\r\n", text.c_str());
    EXPECT_EQ(line.sent, text + "\r\n");
    line.forget();
    door_disp_str(text.c_str());
    EXPECT_EQ(line.sent, text);
}

TEST_F(OutputTest, PlainCallerStillSeesTheTextWithoutColour)
{
    door_printf("a`bright`b");
    EXPECT_EQ(line.sent, "ab");
    EXPECT_EQ(door.last_error, error_no_ansi_or_avatar);
}

// A baud rate of 0 makes the session local: the colour still changes on the screen, but no byte
// reaches the line.
TEST_F(OutputTest, LocalSessionSendsNothing)
{
    door.baud_rate = 0;
    door.user_ansi = 1;
    door_printf("`bright`local");
    door_putch('!');
    door_repeat('-', 3);
    door_clr_eol();
    EXPECT_EQ(line.sent, "");
    EXPECT_EQ(row_text(1), "local!---");
    EXPECT_EQ(attribute_at(1, 1), 0x0F);
}

// The length is passed in, so a NUL inside the block is sent like other bytes. The third argument
// decides the local echo.
TEST_F(OutputTest, DispEchoesLocallyOnlyWhenAsked)
{
    door_disp("ab\0c", 4, 0);
    EXPECT_EQ(line.sent, std::string("ab\0c", 4));
    EXPECT_EQ(row_text(1), "");
    door_disp("xy", 2, 1);
    EXPECT_EQ(row_text(1), "xy");
    door_disp_str("z");
    EXPECT_EQ(line.sent, std::string("ab\0cxyz", 7));
    EXPECT_EQ(row_text(1), "xyz");
}

TEST_F(OutputTest, SingleCharactersRunTheKernelAtMostEveryFourTicks)
{
    door.kernel_last_tick = clock_ticks();
    door_putch('a');
    door_send_remote_char('b');
    EXPECT_EQ(kernel_runs, 0);
    EXPECT_EQ(line.sent, "ab");
    EXPECT_EQ(row_text(1), "a");
    // Four ticks of about 54.9 ms are just under 220 ms, so 221 ms is enough for the next run.
    clock.advance_ms(4 * 55 + 1);
    door_send_remote_char('c');
    EXPECT_EQ(kernel_runs, 1);
    // A count below the last run's means midnight passed.
    door.kernel_last_tick = clock_ticks() + 100;
    door_send_remote_char('d');
    EXPECT_EQ(kernel_runs, 2);
}

struct ClearCase {
    uint8_t always_clear, user_attribute, record_loaded, info_type;
    bool clears;
};

// The cases that clear have always_clear set, the value 2 in user_attribute, or no loaded user
// record with info_door_sys. Otherwise neither side is cleared, so the local screen keeps matching
// the caller's.
TEST_F(OutputTest, ClearScreenFollowsTheCallersGenuineOption)
{
    const ClearCase cases[] = {
        {0, 0, 1, info_dorinfo, false}, {0, 0, 0, info_custom, false},
        {0, 0, 0, info_door_sys, true}, {0, 2, 1, info_dorinfo, true},
        {1, 0, 1, info_dorinfo, true},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.always_clear) << int(c.user_attribute)
                                        << int(c.record_loaded) << int(c.info_type));
        door.always_clear = c.always_clear;
        door.user_attribute = c.user_attribute;
        door.user_record_loaded = c.record_loaded;
        door.info_type = c.info_type;
        screen_clear();
        screen_puts("old");
        line.forget();
        door_clr_scr();
        EXPECT_EQ(line.sent, c.clears ? "\x0c" : "");
        EXPECT_EQ(row_text(1), c.clears ? "" : "old");
    }
}

// The known colour is sent again in full after the clear although it has not changed; with -1
// there is none to send. rip_skip_text_window leaves out the window command but not the opening
// !|*.
TEST_F(OutputTest, ClearScreenResetsRipWindowsAndResendsTheColour)
{
    door.user_ansi = 1;
    door.user_rip = 1;
    door.current_attribute = 0x1E;
    door_clr_scr();
    EXPECT_EQ(line.sent, "!|*!|w0000270M12\x0c" + esc + "[0;1;33;44m");
    EXPECT_EQ(line.blocks.size(), 1u);
    line.forget();
    door.rip_skip_text_window = 1;
    door.current_attribute = -1;
    door_clr_scr();
    EXPECT_EQ(line.sent, "!|*\x0c");
    EXPECT_EQ(door.current_attribute, -1);
}

// At column 78 a plain caller gets blanks for columns 78 and 79 and two backspaces, which bring
// the cursor back; column 80 keeps its character.
TEST_F(OutputTest, ClearToEndOfLine)
{
    struct Case {
        uint8_t ansi, avatar;
        int column;
        std::string sent;
        std::string row;
    } cases[] = {
        {1, 0, 5, esc + "[K", "####"},
        {1, 1, 5, "\x16\x07", "####"},
        // Plain text blanks up to column 79, so the caller's line never wraps.
        {0, 0, 78, "  \b\b", std::string(77, '#') + "  #"},
        {0, 0, 80, "", std::string(80, '#')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        door.user_ansi = c.ansi;
        door.user_avatar = c.avatar;
        screen_gotoxy(1, 3);
        screen_puts(std::string(80, '#').c_str());
        screen_gotoxy(c.column, 3);
        line.forget();
        door_clr_eol();
        EXPECT_EQ(line.sent, c.sent);
        EXPECT_EQ(row_text(3), c.row);
        EXPECT_EQ(text_info().cursor_column, c.column);
        EXPECT_EQ(text_info().cursor_row, 3);
    }
}

// The row comes first here, unlike in screen_gotoxy. Both refusals leave the line untouched.
TEST_F(OutputTest, CursorPositioning)
{
    door.user_ansi = 1;
    door_set_cursor(5, 12);
    EXPECT_EQ(line.sent, esc + "[5;12H");
    EXPECT_EQ(text_info().cursor_column, 12);
    EXPECT_EQ(text_info().cursor_row, 5);

    line.forget();
    door.user_avatar = 1;
    door_set_cursor(7, 3);
    EXPECT_EQ(line.sent, std::string("\x16\x08\x07\x03", 4));
    EXPECT_EQ(text_info().cursor_column, 3);

    line.forget();
    door_set_cursor(0, 3);
    EXPECT_EQ(door.last_error, error_bad_parameter);
    EXPECT_EQ(line.sent, "");

    door.user_avatar = 0;
    door.user_ansi = 0;
    door.last_error = 0;
    door_set_cursor(2, 2);
    EXPECT_EQ(door.last_error, error_no_ansi_or_avatar);
    EXPECT_EQ(line.sent, "");
}

TEST_F(OutputTest, Repetition)
{
    door_repeat('x', 0);
    EXPECT_EQ(line.sent, "");
    EXPECT_EQ(row_text(1), "");

    // AVATAR packs a run into three bytes: 0x19, the character and the count. The local screen
    // gets all 255 characters, three rows of 80 and 15 on the fourth.
    door.user_avatar = 1;
    door_repeat('=', 255);
    EXPECT_EQ(line.sent, std::string("\x19=\xff", 3));
    EXPECT_EQ(row_text(1), std::string(80, '='));
    EXPECT_EQ(row_text(4), std::string(15, '='));

    line.forget();
    door.user_avatar = 0;
    door_repeat('-', 4);
    EXPECT_EQ(line.sent, "----");
}

}  // namespace
