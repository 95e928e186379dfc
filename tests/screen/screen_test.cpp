// The local screen: output at the window's edges with and without
// scrolling, the control characters, the hardware cursor, rectangles and
// framed boxes, checked in the host's video memory.
#include "screen/screen.h"

#include "platform/pc/video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace vesk;

namespace {

class ScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        video_reset();
        screen_init();
    }

    static const uint8_t* cell(int column, int row)  // 1-based screen position
    {
        return video_memory() + ((row - 1) * 80 + column - 1) * 2;
    }
    static std::string row_text(int row)
    {
        std::string s;
        for (int c = 1; c <= 80; ++c) s += static_cast<char>(cell(c, row)[0]);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    static ScreenTextInfo info()
    {
        ScreenTextInfo i;
        screen_get_text_info(&i);
        return i;
    }
    // Every row of the screen gets its own letter, in the whole-screen window.
    static void fill_rows()
    {
        screen_set_scroll(false);
        for (int r = 1; r <= 25; ++r) {
            screen_gotoxy(1, r);
            screen_puts(std::string(r == 25 ? 79 : 80, static_cast<char>('A' + r - 1)).c_str());
        }
        screen_set_scroll(true);
    }
    // A fresh screen with lettered rows, the window given and the cursor at
    // its fifth column of its second row.
    static void start_window(int left, int top, int right, int bottom, bool scroll)
    {
        video_reset();
        screen_init();
        fill_rows();
        screen_window(left, top, right, bottom);
        screen_set_scroll(scroll);
        screen_gotoxy(5, 2);
    }
    // The cells and the cursor, to set two ways of writing side by side.
    struct Shot {
        std::string cells;
        int column = 0, row = 0;
        bool operator==(const Shot&) const = default;
    };
    static Shot shot()
    {
        const ScreenTextInfo i = info();
        return {std::string(reinterpret_cast<const char*>(video_memory()), 4000), i.cursor_column, i.cursor_row};
    }
};

TEST_F(ScreenTest, StartsClearWithAVisibleCursorAtTheTopLeft)
{
    video_set_mode(1);
    screen_init();
    EXPECT_EQ(video_mode(), 3);
    const ScreenTextInfo i = info();
    EXPECT_EQ(i.window_left, 1);
    EXPECT_EQ(i.window_bottom, 25);
    EXPECT_EQ(i.attribute, 7);
    EXPECT_EQ(i.cursor_column, 1);
    EXPECT_EQ(i.cursor_row, 1);
    EXPECT_FALSE(bios_get_cursor_shape() & 0x2000);
}

TEST_F(ScreenTest, WritingTheBottomRightCell)
{
    for (bool scroll : {true, false}) {
        SCOPED_TRACE(scroll);
        video_reset();
        screen_init();
        screen_window_output();
        screen_gotoxy(1, 1);
        screen_puts("top");
        screen_set_scroll(scroll);
        screen_gotoxy(80, 23);
        screen_putch('x');
        EXPECT_EQ(info().cursor_column, 1);
        EXPECT_EQ(info().cursor_row, 23);
        screen_putch('y');
        if (scroll) {
            EXPECT_EQ(row_text(22), std::string(79, ' ') + "x");
            EXPECT_EQ(row_text(23), "y");
        } else {
            EXPECT_EQ(row_text(1), "top");
            EXPECT_EQ(row_text(23), "y" + std::string(78, ' ') + "x");
        }
        EXPECT_EQ(row_text(24), "");  // outside the window
    }
}

TEST_F(ScreenTest, ControlCharacters)
{
    screen_gotoxy(5, 3);
    screen_puts("ab\ncd\rZ\b\b");
    EXPECT_EQ(row_text(3), "    ab");
    EXPECT_EQ(row_text(4), "Z     cd");  // line feed kept the column
    EXPECT_EQ(info().cursor_column, 1);  // backspace stops at column 1
    EXPECT_EQ(info().cursor_row, 4);
    screen_puts("\t\x0c\x0b");
    EXPECT_EQ(row_text(4), "\t\x0c\x0b   cd");
    screen_putch(7);  // the bell draws nothing
    EXPECT_EQ(info().cursor_column, 4);
}

TEST_F(ScreenTest, LineFeedOnTheLastRow)
{
    fill_rows();
    screen_gotoxy(10, 25);
    screen_putch('\n');
    EXPECT_EQ(row_text(1), std::string(80, 'B'));
    EXPECT_EQ(row_text(25), "");
    EXPECT_EQ(info().cursor_column, 10);
    screen_set_scroll(false);
    screen_putch('\n');
    EXPECT_EQ(row_text(1), std::string(80, 'B'));
}

TEST_F(ScreenTest, VisibleCursorFollowsTheBiosAndHiddenCursorIsParked)
{
    bios_set_cursor(4, 9);
    screen_putch('q');
    EXPECT_EQ(cell(10, 5)[0], 'q');
    int row = 0, column = 0;
    bios_get_cursor(&row, &column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 10);

    screen_cursor(false);
    EXPECT_TRUE(bios_get_cursor_shape() & 0x2000);
    bios_get_cursor(&row, &column);
    EXPECT_EQ(row, 25);
    EXPECT_EQ(column, 80);
    screen_puts("rs");
    EXPECT_EQ(row_text(5), std::string(9, ' ') + "qrs");
    bios_get_cursor(&row, &column);
    EXPECT_EQ(row, 25);

    screen_cursor(true);
    EXPECT_FALSE(bios_get_cursor_shape() & 0x2000);
    bios_get_cursor(&row, &column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 12);
}

TEST_F(ScreenTest, CursorIsClampedIntoTheWindow)
{
    screen_gotoxy(200, 200);
    EXPECT_EQ(info().cursor_column, 80);
    EXPECT_EQ(info().cursor_row, 25);
    screen_window(11, 21, 30, 25);  // 20 x 5
    EXPECT_EQ(info().cursor_column, 20);
    EXPECT_EQ(info().cursor_row, 5);
    screen_gotoxy(0, -3);
    screen_putch('w');
    EXPECT_EQ(cell(11, 21)[0], 'w');
    // A window off the screen is kept on it.
    screen_window(-5, 0, 500, 90);
    EXPECT_EQ(info().window_left, 1);
    EXPECT_EQ(info().window_right, 80);
    EXPECT_EQ(info().window_bottom, 25);
}

TEST_F(ScreenTest, ScrollingStaysInsideTheWindow)
{
    fill_rows();
    screen_window(11, 3, 20, 5);
    screen_scroll_up();
    EXPECT_EQ(row_text(2), std::string(80, 'B'));
    EXPECT_EQ(row_text(3), std::string(10, 'C') + std::string(10, 'D') + std::string(60, 'C'));
    EXPECT_EQ(row_text(5), std::string(10, 'E') + std::string(10, ' ') + std::string(60, 'E'));
    EXPECT_EQ(row_text(6), std::string(80, 'F'));
}

TEST_F(ScreenTest, ClearAndClearToEndOfLine)
{
    fill_rows();
    screen_gotoxy(80, 2);
    screen_clear_eol();
    EXPECT_EQ(row_text(2), std::string(79, 'B'));
    EXPECT_EQ(info().cursor_column, 80);
    screen_window(1, 24, 80, 25);
    screen_set_attrib(0x1F);
    screen_clear();
    EXPECT_EQ(row_text(23), std::string(80, 'W'));
    EXPECT_EQ(row_text(24), "");
    EXPECT_EQ(cell(1, 24)[1], 0x1F);
    EXPECT_EQ(info().cursor_row, 1);
}

TEST_F(ScreenTest, MoveText)
{
    fill_rows();
    EXPECT_EQ(screen_move_text(1, 2, 80, 25, 1, 1), 1);
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(row_text(r), std::string(80, 'B' + r - 1));
    EXPECT_EQ(row_text(24), std::string(79, 'Y'));

    // Overlapping downwards and sideways.
    fill_rows();
    EXPECT_EQ(screen_move_text(1, 1, 3, 2, 2, 2), 1);
    EXPECT_EQ(row_text(2).substr(0, 5), "BAAAB");
    EXPECT_EQ(row_text(3).substr(0, 5), "CBBBC");

    EXPECT_EQ(screen_move_text(1, 1, 81, 2, 1, 1), 0);
    EXPECT_EQ(screen_move_text(1, 1, 3, 2, 1, 26), 0);
    screen_window_output();
    EXPECT_EQ(screen_move_text(1, 24, 3, 24, 1, 1), 0);
}

TEST_F(ScreenTest, GetAndPutText)
{
    fill_rows();
    uint8_t saved[2 * 4 * 2];
    screen_get_text(2, 3, 5, 4, saved);
    EXPECT_EQ(saved[0], 'C');
    EXPECT_EQ(saved[8], 'D');
    screen_clear();
    screen_window(11, 11, 40, 20);
    screen_put_text(1, 1, 4, 2, saved);
    EXPECT_EQ(row_text(11), std::string(10, ' ') + "CCCC");
    EXPECT_EQ(row_text(12), std::string(10, ' ') + "DDDD");
}

std::string box_top(int title_length)
{
    std::string title(static_cast<size_t>(title_length), 't');
    video_reset();
    screen_init();
    uint8_t* saved = screen_create_window(1, 1, 80, 5, 0x1F, title.c_str(), 0x1E);
    std::string top;
    for (int c = 0; c < 80; ++c) top += static_cast<char>(video_memory()[c * 2]);
    screen_delete_window(1, 1, 80, 5, saved);
    return top;
}

TEST_F(ScreenTest, BoxTitlesAreCentred)
{
    EXPECT_EQ(box_top(76), "\xd6\xc4" + std::string(76, 't') + "\xc4\xb7");
    EXPECT_EQ(box_top(77), "\xd6" + std::string(77, 't') + "\xc4\xb7");
    EXPECT_EQ(box_top(78), "\xd6" + std::string(78, 't') + "\xb7");
    EXPECT_EQ(box_top(90), "\xd6" + std::string(78, 't') + "\xb7");
    EXPECT_EQ(box_top(0), "\xd6" + std::string(78, '\xc4') + "\xb7");
}

TEST_F(ScreenTest, BoxIsFramedAndItsAreaGivenBack)
{
    fill_rows();
    const int cursor_row = info().cursor_row;
    screen_window_output();
    uint8_t* saved = screen_create_window(31, 19, 50, 23, 0x1F, "Help", 0x1E);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(row_text(19).substr(30, 20), "\xd6\xc4\xc4\xc4\xc4\xc4\xc4\xc4Help\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xb7");
    EXPECT_EQ(row_text(20).substr(30, 20), "\xba" + std::string(18, ' ') + "\xba");
    EXPECT_EQ(row_text(23).substr(30, 20), "\xd3" + std::string(18, '\xc4') + "\xbd");
    EXPECT_EQ(cell(39, 19)[1], 0x1E);
    EXPECT_EQ(cell(31, 19)[1], 0x1F);
    EXPECT_EQ(row_text(1), std::string(80, 'A'));  // no scroll at the window's corner
    EXPECT_EQ(info().cursor_row, cursor_row > 23 ? 23 : cursor_row);
    // Text written into the box takes the frame's colour.
    screen_gotoxy(33, 21);
    screen_puts("in");
    EXPECT_EQ(cell(33, 21)[1], 0x1F);
    screen_delete_window(31, 19, 50, 23, saved);
    EXPECT_EQ(row_text(19), std::string(80, 'S'));
    EXPECT_EQ(row_text(23), std::string(80, 'W'));
}

TEST_F(ScreenTest, PrintfFormatsAtTheCursor)
{
    EXPECT_EQ(screen_printf("%d-%s", 42, "x"), 4);
    EXPECT_EQ(row_text(1), "42-x");
}

}  // namespace

namespace {

// Writing a block of bytes leaves the screen, the cursor and the colour as
// writing them one by one does: long lines that wrap and scroll the window
// many times over, control characters among them, in a full-width window
// (whose rows the block write turns as a ring), a narrow one and one that
// does not scroll.
TEST_F(ScreenTest, ABlockWriteEqualsCharacterWrites)
{
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += std::string(size_t(37 + i * 7 % 150), char('a' + i % 26)) + (i % 3 ? "\r\n" : "\n\b\b\r");
    text += std::string("x\0y\a", 4);
    // Low bytes that draw and those that move, anywhere in a run.
    static const char low[] = {'\b', '\x01', '\r', '\x0b', '\x0c', '\x0e', '\n', '\0', '\x09'};
    for (int i = 0; i < 400; ++i) text += i % 11 == 3 || i % 29 == 0 ? low[i % 9] : char('A' + i % 26);
    struct Case {
        int left, top, right, bottom;
        bool scroll;
    } cases[] = {{1, 1, 80, 23, true}, {1, 3, 80, 5, true}, {11, 2, 30, 9, true}, {1, 1, 80, 23, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "-" << c.right << "," << c.bottom);
        Shot shots[2];
        for (int way = 0; way < 2; ++way) {
            start_window(c.left, c.top, c.right, c.bottom, c.scroll);
            screen_set_attrib(0x1E);
            if (way == 0)
                for (char ch : text) screen_putch(ch);
            else
                screen_write(text.data(), text.size());
            shots[way] = shot();
        }
        EXPECT_TRUE(shots[0] == shots[1]);
    }
}

// Text written in many calls, with the screen's other calls and outside
// looks at the video memory between them, leaves the screen as writing it
// character by character does: a scrolling full-width window keeps its rows
// turned from one write to the next, and every other call and look finds
// them in order.
TEST_F(ScreenTest, WritesInPiecesWithOtherCallsBetweenEqualCharacterWrites)
{
    std::string text;
    for (int i = 0; i < 90; ++i)
        text += std::string(size_t(5 + i * 13 % 170), char('a' + i % 26)) + (i % 4 ? "\r\n" : "\n\b\r");
    struct Between {
        const char* name;
        void (*call)(std::string& looked);
    } const betweens[] = {
        {"nothing", [](std::string&) {}},
        {"colour", [](std::string&) { screen_set_attrib(0x2F); }},
        {"putch", [](std::string&) { screen_putch('z'); }},
        {"clear to end of line", [](std::string&) { screen_clear_eol(); }},
        {"move text", [](std::string&) { screen_move_text(1, 1, 6, 2, 3, 3); }},
        {"look", [](std::string& looked) { looked.append(reinterpret_cast<const char*>(video_memory()), 4000); }},
        {"gotoxy", [](std::string&) { screen_gotoxy(7, 2); }},
        {"scroll", [](std::string&) { screen_scroll_up(); }},
        {"scrolling off and on", [](std::string&) {
             screen_set_scroll(false);
             screen_puts("\n");
             screen_set_scroll(true);
         }},
        {"same window", [](std::string&) {
             ScreenTextInfo i;
             screen_get_text_info(&i);
             screen_window(i.window_left, i.window_top, i.window_right, i.window_bottom);
         }},
    };
    struct Case {
        int left, top, right, bottom;
    } cases[] = {{1, 1, 80, 23}, {1, 4, 80, 9}, {11, 2, 30, 9}};
    for (const Case& c : cases) {
        for (const Between& between : betweens) {
            SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "-" << c.right << "," << c.bottom
                                            << " " << between.name);
            Shot shots[2];
            std::string looked[2];
            for (int way = 0; way < 2; ++way) {
                start_window(c.left, c.top, c.right, c.bottom, true);
                // Pieces of every length from 1 to 97 bytes, ending anywhere in a line.
                for (size_t at = 0, piece = 1; at < text.size(); at += piece, piece = piece % 97 + 1) {
                    const size_t n = std::min(piece, text.size() - at);
                    if (way == 0)
                        for (size_t i = 0; i < n; ++i) screen_putch(text[at + i]);
                    else
                        screen_write(text.data() + at, n);
                    if (piece % 5 == 0) between.call(looked[way]);
                }
                shots[way] = shot();
            }
            EXPECT_TRUE(shots[0] == shots[1]);
            EXPECT_TRUE(looked[0] == looked[1]);
        }
    }
}

}  // namespace
