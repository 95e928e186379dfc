// The status line as the sysop sees it on the local screen: the main and
// help pages cell for cell, page changes and the output window, the text
// moved up when the line appears, the 3-second update.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "door/runtime.h"
#include "platform/console/keyboard.h"
#include "platform/pc/video.h"
#include "screen/screen.h"
#include "session/kernel.h"
#include "session/status_line.h"
#include "tests/support/session_fixture.h"

using namespace vesk;

namespace {

// Puts the status line into a known state, changes it by a direct call, by a key pushed before a
// kernel run or by moving the test clock, and compares the bottom two rows with strings built
// here. Expected rows are whole 80-column strings with fields laid over a template, so a stray
// character anywhere in a row fails as well. The fixture fills the shared door record first, and
// each test sets its own fields before the call that draws. Window, cursor and attribute are read
// back afterwards to check that drawing leaves the caller's output undisturbed.
const std::string status_help =
    "  Alt: [C]hat [H]angup [L]ockout [J]Dos [K]eyboard-Off [D]rop to BBS            ";

// Columns are 1-based, and the row is taken by value, so one template can serve several results.
// The row keeps its length as long as the text fits: "999]" at column 77 fills cells 77 to 80
// exactly.
std::string place(std::string row, int column, const std::string& text)
{
    row.replace(column - 1, text.size(), text);
    return row;
}

std::string blank_row()
{
    return std::string(80, ' ');
}

// One attribute over the columns from..to (1-based, inclusive).
std::string attributes(uint8_t base, int from = 0, int to = -1, uint8_t over = 0)
{
    std::string row(80, static_cast<char>(base));
    // With the default from of 0 the loop ends before its first pass, which gives a row in the
    // base attribute alone. The arguments 58, 67 recolour ten cells, the width of "[Keyboard]".
    for (int column = from; column >= 1 && column <= to; ++column) row[column - 1] = static_cast<char>(over);
    return row;
}

// Each line is seven characters without a newline, so even row 25 is written without scrolling.
// The number in the text shows later which row a line came from.
void write_numbered_lines()
{
    for (int row = 1; row <= 25; ++row) {
        screen_gotoxy(1, row);
        screen_printf("line %02d", row);
    }
}

// Gives every test the same caller, so that expected rows can be written as constants. The base
// SetUp runs first and these values go over whatever it leaves.
class StatusLineTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        std::strcpy(door.user_name, "Joe Caller");
        std::strcpy(door.user_location, "Springfield");
        door.baud_rate = 0;
        door.node_number = 7;
        door.user_security = 100;
        door.user_time_left = 45;
        door.inactivity_timeout = 0;
    }
};

// One flag drives all five indicators together, so a case shows either every optional field or
// none.
struct MainPageCase {
    const char* name;
    uint16_t node;
    uint32_t baud;
    bool flags_on;  // ANSI, AVATAR, sysop next, wants chat, keyboard off
};

class MainPageTest : public StatusLineTest, public ::testing::WithParamInterface<MainPageCase> {};

TEST_P(MainPageTest, DrawsEveryCell)
{
    const MainPageCase& c = GetParam();
    door.node_number = c.node;
    door.baud_rate = c.baud;
    door.user_ansi = door.user_avatar = door.sysop_next = door.user_wants_chat = c.flags_on;
    // The keyboard alert stands for remote keys being off, hence the inverted flag.
    door.remote_keys_enabled = !c.flags_on;
    door_set_statusline(0);

    const std::string row1 =
        "                                                                     [Node:     ";
    std::string row24 = place(row1, 1, "Joe Caller of Springfield at " + std::to_string(c.baud) + " BPS");
    // Four cells are left after "[Node: ". Node 999 with its bracket fills them, while 1000 would
    // need a fifth, so a question mark is expected in its place.
    row24 = place(row24, 77, c.node < 1000 ? std::to_string(c.node) + "]" : "?]");
    std::string row25 =
        "Security:        Time:                                               [F9]=Help  ";
    row25 = place(row25, 11, "100");
    row25 = place(row25, 24, "45 mins   ");
    if (c.flags_on) {
        row24 = place(row24, 58, "[Keyboard]");
        row25 = place(row25, 40, "[ANSI]");
        row25 = place(row25, 47, "[AVT]");
        // The trailing blank makes this field five cells, 35 to 39, ending right before "[ANSI]"
        // at 40.
        row25 = place(row25, 35, "[SN] ");
        row25 = place(row25, 57, "[Want-Chat]");
    }
    EXPECT_EQ(cells(1, 24, 80), row24);
    EXPECT_EQ(cells(1, 25, 80), row25);
    // Only the alerts differ from the row's 0x70: "[Keyboard]" covers 58 to 67 here and
    // "[Want-Chat]" 57 to 67 in the row below. The other indicators keep the row's attribute.
    EXPECT_EQ(attributes_of_row(24), c.flags_on ? attributes(0x70, 58, 67, 0xF0) : attributes(0x70));
    EXPECT_EQ(attributes_of_row(25), c.flags_on ? attributes(0x70, 57, 67, 0xF0) : attributes(0x70));

    const ScreenTextInfo info = text_info();
    EXPECT_EQ(info.window_top, 1);
    EXPECT_EQ(info.window_bottom, 23);
    EXPECT_EQ(status_page, status_page_main);
}

// 999 and 1000 lie on either side of the node field's limit, and speed 0 checks that a local
// session still reads "at 0 BPS".
INSTANTIATE_TEST_SUITE_P(Nodes, MainPageTest,
                         ::testing::Values(MainPageCase{"Node999AllFlags", 999, 115200, true},
                                           MainPageCase{"Node1000NoFlags", 1000, 9600, false},
                                           MainPageCase{"Node7Local", 7, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusLineTest, HelpPageFromF9AndOffWithF10)
{
    door_set_statusline(0);
    screen_gotoxy(1, 1);
    screen_puts("top line");
    const std::string banner(80, 'B');  // reaches the last cell: must not scroll
    door.text_status_banner = banner.c_str();

    keyboard_push_key(bios_key_f9);
    // Pushing a key only queues it; the page changes when the kernel runs.
    door_kernel();
    EXPECT_EQ(status_page, status_page_help);
    EXPECT_EQ(cells(1, 24, 80), status_help);
    EXPECT_EQ(cells(1, 25, 80), banner);
    EXPECT_EQ(attributes_of_row(24), attributes(0x70));
    EXPECT_EQ(attributes_of_row(25), attributes(0x70));
    EXPECT_EQ(cells(1, 1, 8), "top line");
    EXPECT_EQ(text_info().window_bottom, 23);

    keyboard_push_key(bios_key_f10);
    door_kernel();
    EXPECT_EQ(status_page, status_page_off);
    EXPECT_EQ(cells(1, 24, 80), blank_row());
    EXPECT_EQ(cells(1, 25, 80), blank_row());
    // Leaving the page must restore the attribute as well as the blanks, or a bar in 0x70 would
    // stay on the screen.
    EXPECT_EQ(attributes_of_row(24), attributes(0x07));
    EXPECT_EQ(attributes_of_row(25), attributes(0x07));
    EXPECT_EQ(cells(1, 1, 8), "top line");
    EXPECT_EQ(text_info().window_bottom, 25);  // output has the whole screen

    keyboard_push_key(bios_key_f1);
    door_kernel();
    EXPECT_EQ(status_page, status_page_main);
    EXPECT_EQ(cells(1, 24, 10), "Joe Caller");
}

// The shift is how far the cursor lies below row 23, or 0 if it does not. From row 25 the text
// moves up 2 and the cursor lands on 23; from row 10 nothing moves.
struct CursorRowCase {
    int cursor_row;
    int shift;
    int cursor_row_after;
};

class LeavingPageOffTest : public StatusLineTest, public ::testing::WithParamInterface<CursorRowCase> {};

TEST_P(LeavingPageOffTest, MovesTheCallersLastLinesAboveTheStatusLine)
{
    const CursorRowCase& c = GetParam();
    write_numbered_lines();
    // Position and colour are set before the page appears, because the test checks that both
    // survive the drawing.
    screen_gotoxy(5, c.cursor_row);
    screen_set_attrib(0x1E);
    door_set_statusline(0);

    for (int row = 1; row <= 23; ++row) {
        int number = row + c.shift;
        std::string expected = std::string("line ") + char('0' + number / 10) + char('0' + number % 10);
        EXPECT_EQ(cells(1, row, 7), expected) << row;
    }
    EXPECT_EQ(cells(1, 24, 10), "Joe Caller");
    const ScreenTextInfo info = text_info();
    EXPECT_EQ(info.window_bottom, 23);
    EXPECT_EQ(info.cursor_column, 5);
    EXPECT_EQ(info.cursor_row, c.cursor_row_after);
    EXPECT_EQ(info.attribute, 0x1E);
}

INSTANTIATE_TEST_SUITE_P(Rows, LeavingPageOffTest,
                         ::testing::Values(CursorRowCase{25, 2, 23}, CursorRowCase{24, 1, 23},
                                           CursorRowCase{23, 0, 23}, CursorRowCase{10, 0, 10}));

TEST_F(StatusLineTest, SamePageIsRedrawnOnlyWhenAsked)
{
    door_set_statusline(0);
    // The output window ends at row 23, so the whole screen has to be opened to write on row 24.
    // The output window is put back before the next call.
    screen_window_whole();
    screen_gotoxy(1, 24);
    screen_puts("scribble");
    screen_window_output();

    door_set_statusline(0);
    EXPECT_EQ(cells(1, 24, 8), "scribble");
    door.status_redraw = 1;
    door_set_statusline(0);
    EXPECT_EQ(cells(1, 24, 10), "Joe Caller");
}

TEST_F(StatusLineTest, PageOutOfRangeIsTheMainPage)
{
    for (int8_t page : {int8_t{-1}, int8_t{9}, int8_t{127}}) {
        // Each pass starts from the off page; otherwise the main page left by the previous value
        // would satisfy the check.
        status_page = status_page_off;
        door_set_statusline(page);
        EXPECT_EQ(status_page, status_page_main) << int(page);
    }
}

TEST_F(StatusLineTest, UpdateEveryThreeSecondsRedrawsOnlyTheChangingFields)
{
    door_set_statusline(0);
    screen_gotoxy(3, 7);
    const std::string name_row = place(cells(1, 24, 80), 1, "Jim");
    // Writes character and attribute pairs straight into row 24, which starts 23 rows of 160 bytes
    // in, without moving the cursor. A redraw of the name would turn "Jim" back into "Joe".
    std::memcpy(video_memory() + 23 * 160, "J\x70i\x70m\x70", 6);
    door.user_time_left = 44;
    door.remote_keys_enabled = 0;
    door.user_wants_chat = 1;
    door.user_ansi = 1;

    clock.advance_seconds(3);  // not yet past the next update
    door_kernel();
    EXPECT_EQ(cells(24, 25, 2), "45");

    clock.advance_seconds(1);
    door_kernel();
    EXPECT_EQ(cells(24, 25, 10), "44 mins   ");
    // The five blanks before "[ANSI]" and the seven after it cover the places of "[SN]" and
    // "[AVT]", both off here.
    EXPECT_EQ(cells(35, 25, 18), "     [ANSI]       ");
    EXPECT_EQ(cells(1, 24, 80), place(name_row, 58, "[Keyboard]"));  // name untouched
    EXPECT_EQ(attributes_of_row(24), attributes(0x70, 58, 67, 0xF0));
    EXPECT_EQ(attributes_of_row(25), attributes(0x70, 57, 67, 0xF0));
    EXPECT_EQ(cells(57, 25, 11), "[Want-Chat]");

    // The chat alert goes while the keyboard alert stays: its blanks are in
    // the row's colour, not the alert's.
    door.user_wants_chat = 0;
    clock.advance_seconds(4);
    door_kernel();
    EXPECT_EQ(cells(57, 25, 11), std::string(11, ' '));
    EXPECT_EQ(attributes_of_row(25), attributes(0x70));
    EXPECT_EQ(attribute_at(58, 24), 0xF0);

    door.remote_keys_enabled = 1;
    clock.advance_seconds(4);
    door_kernel();
    EXPECT_EQ(cells(1, 24, 80), name_row);
    EXPECT_EQ(attributes_of_row(24), attributes(0x70));

    const ScreenTextInfo info = text_info();  // the caller's window and cursor are back
    EXPECT_EQ(info.window_bottom, 23);
    EXPECT_EQ(info.cursor_column, 3);
    EXPECT_EQ(info.cursor_row, 7);
}

// The clock is not advanced, so the alert has to come from the key itself and not from the timed
// update.
TEST_F(StatusLineTest, KeyboardOffKeyShowsItsAlertAtOnce)
{
    door_set_statusline(0);
    keyboard_push_key(bios_key_alt_k);
    door_kernel();
    EXPECT_EQ(cells(58, 24, 10), "[Keyboard]");
    EXPECT_EQ(attribute_at(58, 24), 0xF0);
}

TEST_F(StatusLineTest, DisabledStatusLineNeverChangesTheBottomRows)
{
    door_set_statusline(0);
    const std::string row24 = row_text(24), row25 = row_text(25);
    door.status_enabled = 0;
    door.user_time_left = 30;
    // Each key comes with four seconds on the clock, so both the key and the timed update get
    // their chance to draw.
    for (uint16_t key : {uint16_t{bios_key_f9}, uint16_t{bios_key_f10}, uint16_t{bios_key_alt_k}}) {
        keyboard_push_key(key);
        clock.advance_seconds(4);
        door_kernel();
    }
    door.status_redraw = 1;
    door_kernel();
    EXPECT_EQ(status_page, status_page_main);
    EXPECT_EQ(row_text(24), row24);
    EXPECT_EQ(row_text(25), row25);
}

TEST_F(StatusLineTest, BuiltinLayoutAssignsTheSysopKeys)
{
    // Clears the fixture's state first, so that the values checked come from the layout call.
    door_runtime_reset();
    door_status_builtin_layout(status_message_set_up);
    EXPECT_EQ(door.key_hangup, 0x2300);
    EXPECT_EQ(door.key_drop_to_bbs, 0x2000);
    EXPECT_EQ(door.key_shell, 0x2400);
    EXPECT_EQ(door.key_chat, 0x2E00);
    EXPECT_EQ(door.key_sysop_next, 0x3100);
    EXPECT_EQ(door.key_lockout, 0x2600);
    EXPECT_EQ(door.key_keyboard_off, 0x2500);
    EXPECT_EQ(door.key_more_time, 0x4800);
    EXPECT_EQ(door.key_less_time, 0x5000);
    // Slots 0, 7 and 8 get a key; the six between them must stay zero.
    const uint16_t pages[9] = {0x3B00, 0, 0, 0, 0, 0, 0, 0x4300, 0x4400};
    for (int page = 0; page < 9; ++page) EXPECT_EQ(door.status_keys[page], pages[page]) << page;
    EXPECT_EQ(door.paging_status_page, 0xFF);
}

}  // namespace
