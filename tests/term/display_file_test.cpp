// Display files: the choice by the caller's abilities, RIP with its box or
// companion, pieces of 255 characters, the page prompt and its keys, the
// pause and stop requests, hotkey menus, and files that are hostile.
#include "door/runtime.h"
#include "term/display_file.h"

#include "term/emulation.h"
#include "tests/support/numbered_lines.h"
#include "tests/term/term_fixture.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace vesk;

namespace {

// Both hooks return at once (the first is the wait for Enter, the second the end of the door), so
// a code for either in a displayed file neither blocks a test nor ends the door.
const EmulationHooks quiet_hooks{[] {}, [] {}};

// Called from the kernel hook with the number of the kernel run.
std::function<void(int)> on_kernel;

// Gives the tests a caller with paging, pause and stop allowed and with codes off, so that a
// file's bytes reach line.sent as they stand. What was sent and typed is kept for the length of a
// test; loops over cases therefore forget the line and clear the input themselves.
class DisplayFileTest : public TermTest {
protected:
    void SetUp() override
    {
        TermTest::SetUp();
        enter_temp_dir();
        door_emulation_install_hooks(&quiet_hooks);
        door.display_codes_off = 1;
        door.display_pause_allowed = 1;
        door.display_stop_allowed = 1;
        door.page_pausing = 1;
        // A length of 23 puts the first prompt after 20 lines and the next ones 21 lines apart.
        // The sizes of the test files rest on this.
        door.user_screen_length = 23;
        door.text_page_prompt = "More?";
        door.page_yes_key = 'y';
        door.page_no_key = 'n';
        door.page_nonstop_key = '=';
        door.page_prompt_colour = 0x0F;
        on_kernel = nullptr;
        // The lambda captures nothing and reaches a test's own code through on_kernel. That lets a
        // test act while door_send_file is still running: type a key, or look at the screen half
        // way.
        door.kernel_hook = [] {
            ++kernel_runs;
            if (on_kernel) on_kernel(kernel_runs);
        };
    }
    void TearDown() override
    {
        // Tests put lambdas here that capture their locals by reference. Those locals are gone by
        // now, so the function is emptied before the base class takes things down.
        on_kernel = nullptr;
        TermTest::TearDown();
    }

    void write(const std::string& name, const std::string& bytes)
    {
        // Binary mode keeps CR LF, NUL and control bytes as given. The temporary stream closes at
        // the end of the statement, so the file is complete before it is displayed.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    static std::string lines(int from, int to)
    {
        std::string s;
        for (int n = from; n <= to; ++n) s += "line " + std::to_string(n) + "\r\n";
        return s;
    }
    size_t count(const std::string& text) const
    {
        size_t n = 0;
        for (size_t at = line.sent.find(text); at != std::string::npos;
             at = line.sent.find(text, at + 1))
            ++n;
        return n;
    }
};

TEST_F(DisplayFileTest, TheBestVersionTheCallerCanShowIsChosen)
{
    write("MENU.ANS", "ansi\r\n");
    write("MENU.ASC", "plain\r\n");
    write("MENU.AVT", "avatar\r\n");
    struct Caller {
        const char* name;
        uint8_t ansi, avatar;
        const char* sent;
    };
    // All three files exist, so the results show the order of choice: AVATAR comes before ANSI
    // when the caller has both.
    const Caller callers[] = {
        {"ANSI", 1, 0, "ansi\r\n"},
        {"AVATAR and ANSI", 1, 1, "avatar\r\n"},
        {"no abilities", 0, 0, "plain\r\n"},
    };
    for (const Caller& c : callers) {
        SCOPED_TRACE(c.name);
        line.forget();
        door.user_ansi = c.ansi;
        door.user_avatar = c.avatar;
        // Asked for in lower case while the names on disk are upper case, so the search has to
        // work on a file system that tells the two apart.
        EXPECT_EQ(door_send_file("menu"), 1);
        EXPECT_EQ(line.sent, c.sent);
    }
    door.last_error = 0;
    EXPECT_EQ(door_send_file("NOMENU"), 0);
    EXPECT_EQ(door.last_error, error_no_file);
    // MENU.ANS and MENU.AVT are still there, but a caller with neither ability gets error_no_file
    // and not a file of codes that cannot be shown.
    std::filesystem::remove(dir / "MENU.ASC");
    door.user_ansi = door.user_avatar = 0;
    EXPECT_EQ(door_send_file("MENU"), 0);
    EXPECT_EQ(door.last_error, error_no_file);
    door.last_error = 0;
    EXPECT_EQ(door_send_file(nullptr), 0);
    EXPECT_EQ(door.last_error, error_bad_parameter);
}

TEST_F(DisplayFileTest, ExplicitNamesAreShownAsTheyAre)
{
    write("GREET.TXT", "hello\r\n");
    EXPECT_EQ(door_send_file("greet.txt"), 1);
    EXPECT_EQ(line.sent, "hello\r\n");
    EXPECT_EQ(row_text(1), "hello");
    // A name with an extension gets no substitute: GREET.TXT does not stand in for GREET.ANS.
    EXPECT_EQ(door_send_file("GREET.ANS"), 0);
    EXPECT_EQ(door.last_error, error_no_file);
}

TEST_F(DisplayFileTest, RipCallerGetsTheRipFileWhileTheCompanionIsRenderedLocally)
{
    door.user_rip = door.user_ansi = 1;
    std::string rip;
    // Forty lines are twice what fits before a prompt, with paging on and no key typed, so a
    // prompt would show up in line.sent.
    for (int n = 1; n <= 40; ++n) rip += "!|rip " + std::to_string(n) + "\r\n";
    write("MENU.RIP", rip);
    write("MENU.ANS", "\x1b[1;33mFirst\r\nSecond\r\n");
    EXPECT_EQ(door_send_file("MENU"), 1);
    EXPECT_EQ(line.sent, rip);  // no page prompt, nothing of the companion
    EXPECT_EQ(row_text(1), "First");
    // 1;33 is 8 for bright plus 6 for yellow, 0x0E: the companion's ANSI was carried out locally,
    // not drawn as text.
    EXPECT_EQ(attribute_at(1, 1), 0x0E);
    EXPECT_EQ(row_text(2), "Second");
    EXPECT_EQ(row_text(3), "");
}

TEST_F(DisplayFileTest, RipOnlyShowsABoxUntilTheLastByteHasLeft)
{
    door.user_rip = 1;
    write("MENU.RIP", "!|rip\r\n");
    screen_puts("under the box");
    // Row 12 is the row of the box that holds the file name. This text stands to the left of the
    // box, and the row must read the same afterwards, with no box cells behind it.
    screen_gotoxy(1, 12);
    screen_puts("row twelve before");
    // The hook copies the box rows only while this count is above 0, and the count has to be 0
    // when the call returns. So the box stood during the wait, and the wait ran to its end.
    line.pending_polls = 5;
    std::string box_row10, box_row12;
    on_kernel = [&](int) {
        if (line.pending_polls > 0) {
            box_row10 = row_text(10);
            box_row12 = row_text(12);
        }
    };
    EXPECT_EQ(door_send_file("menu"), 1);
    EXPECT_EQ(line.sent, "!|rip\r\n");
    EXPECT_NE(box_row10.find("\xb4 Sending RIP File \xc3"), std::string::npos);
    // "MENU.RIP" is 8 long: the box is 23 wide from column 29, the name at 37.
    EXPECT_EQ(box_row12.substr(28), "\xba       MENU.RIP       \xba");
    EXPECT_EQ(line.pending_polls, 0);
    EXPECT_EQ(row_text(12), "row twelve before");
    EXPECT_EQ(row_text(10), "");

    // A name with .RIP in it is sent the same way.
    write("PIC.RIP.BAK", "!|x\r\n");
    line.forget();
    EXPECT_EQ(door_send_file("pic.rip.bak"), 1);
    EXPECT_EQ(line.sent, "!|x\r\n");
}

TEST_F(DisplayFileTest, ALongLineArrivesInPiecesAndCountsOnce)
{
    std::string file;
    // 302 bytes with the CR LF, cut as 255 + 47. The NUL checks that pieces are handled by length:
    // read as a C string, the first would end after 150 bytes.
    const std::string long_line = std::string(150, 'a') + std::string(1, '\0') +
                                  std::string(149, 'b') + "\r\n";  // 300 and the line end
    for (int n = 1; n <= 20; ++n) file += long_line;
    file += "last\r\n";
    write("LONG.ASC", file);
    type("y");
    EXPECT_EQ(door_send_file("LONG"), 1);
    ASSERT_GE(line.blocks.size(), 2u);
    EXPECT_EQ(line.blocks[0].size(), 255u);
    EXPECT_EQ(line.blocks[1].size(), 47u);
    EXPECT_EQ(line.blocks[0] + line.blocks[1], long_line);
    // 20 lines counted once each: the prompt comes before the 21st.
    EXPECT_EQ(count("More?"), 1u);
    // With the next line this places the prompt between the start of the twentieth long line and
    // "last". If each piece counted as a line, twenty lines would make forty and the prompt would
    // come too early.
    EXPECT_LT(line.sent.find("More?"), line.sent.find("last"));
    EXPECT_GT(line.sent.find("More?"), line.sent.rfind(long_line));
}

TEST_F(DisplayFileTest, LinesGoOutInBlocksOfAQuarterSecondAtTheLineSpeed)
{
    write("SHORT.ASC", lines(1, 40));  // 8 or 9 bytes a line, 351 in all
    // A byte takes ten bits on the line, so a quarter of a second is baud / 40 bytes: 240 at 9600,
    // 2880 at 115200. The 351 bytes then need two blocks or one.
    struct Speed {
        uint32_t baud;
        size_t most, blocks;
    };
    for (const Speed& s : {Speed{9600, 240, 2}, Speed{115200, 2880, 1}}) {
        SCOPED_TRACE(s.baud);
        door.baud_rate = s.baud;
        line.forget();
        door.page_pausing = 0;
        EXPECT_EQ(door_send_file("SHORT"), 1);
        EXPECT_EQ(line.sent, lines(1, 40));
        EXPECT_EQ(line.blocks.size(), s.blocks);
        for (const std::string& block : line.blocks) EXPECT_LE(block.size(), s.most);
    }
    EXPECT_EQ(row_text(24), "line 40");  // rendered locally as well
}

TEST_F(DisplayFileTest, PageCounterPausesBeforeThe21stLineThenEvery21)
{
    PageCounter counter;
    std::vector<int> pauses;
    for (int n = 1; n <= 63; ++n)
        if (page_counter_line_end(counter, 23)) pauses.push_back(n);
    EXPECT_EQ(pauses, (std::vector<int>{21, 42, 63}));
    // The period is the screen length less 2: 23 gives 21, and 3 gives a pause at each line. These
    // lengths leave no lines for a page and have to mean no pause at all, also where unsigned
    // arithmetic would wrap round.
    for (uint16_t length : {0, 1, 2}) {
        PageCounter never;
        for (int n = 1; n <= 100; ++n) EXPECT_FALSE(page_counter_line_end(never, length));
    }
    PageCounter every;
    EXPECT_TRUE(page_counter_line_end(every, 3));
    EXPECT_TRUE(page_counter_line_end(every, 3));
}

TEST_F(DisplayFileTest, PagePromptKeys)
{
    write("PAGES.ASC", lines(1, 50));
    struct Keys {
        const char* name;
        std::string typed;
        size_t prompts;
        bool line50_shown;
    };
    const Keys keys[] = {
        {"yes twice", "yy", 2, true},
        {"Enter and upper-case yes", "\rY", 2, true},
        {"non-stop", "=", 1, true},
        {"no", "n", 1, false},
        {"upper-case no", "N", 1, false},
        {"Ctrl-K", "\x0b", 1, false},
        {"s", "s", 1, false},
        {"unlisted keys are ignored", "xq7=", 1, true},
        {"an extended key (Del, scan code 'S') is no answer", std::string("\0Syy", 4), 2, true},
    };
    for (const Keys& k : keys) {
        SCOPED_TRACE(k.name);
        line.forget();
        door_clear_input();
        type(k.typed);
        EXPECT_EQ(door_send_file("PAGES"), 1);
        EXPECT_EQ(count("More?"), k.prompts);
        EXPECT_EQ(line.sent.find("line 50") != std::string::npos, k.line50_shown);
        // The prompt is wiped by one backspace, space, backspace for each of its five characters,
        // whatever the answer was.
        EXPECT_NE(line.sent.find("line 20\r\nMore?\b \b\b \b\b \b\b \b\b \b"), std::string::npos);
    }
    // The prompt is shown in its colour and the colour goes back after it.
    door.user_ansi = 1;
    // Control block and screen both start at 7, so the change to 0x0F needs bold alone. The way
    // back has to drop bold and therefore begins with 0.
    door.current_attribute = 7;
    screen_set_attrib(7);
    line.forget();
    type("n");
    door_send_file("PAGES");
    EXPECT_NE(line.sent.find("\x1b[1mMore?\x1b[0;37;40m"), std::string::npos);
}

// A pause or stop key acts within one block, whatever the lines' lengths
// (lengths that do not divide the block among them) and in a local session.
TEST_F(DisplayFileTest, PauseAndStopRequestsDuringTheDisplay)
{
    struct Request {
        const char* name;
        char request;
        uint8_t allowed;
        bool all_shown;
        bool paused;
    };
    const Request requests[] = {
        {"pause", 'p', 1, true, true},
        {"pause not allowed", 'p', 0, true, false},
        {"stop", 's', 1, false, false},
        {"Ctrl-X stops", 24, 1, false, false},
        {"stop not allowed", 's', 0, true, false},
    };
    struct Lines {
        uint32_t baud;
        size_t length;
    };
    // The blocks are 240 bytes at 9600 and 960 at 38400. A line of 252 is longer than its block,
    // and 81, 100 and 300 do not go into 960 evenly. A baud of 0 is a local session.
    const Lines shapes[] = {{9600, 252}, {38400, 81}, {38400, 100}, {38400, 300},
                           {0, 30},     {0, 50},     {0, 81}};
    // What the display has shown so far: the caller's bytes, or in a local
    // session the local screen.
    auto shown_so_far = [](const FakeLine& sent) {
        if (door.baud_rate != 0) return sent.sent;
        std::string rows;
        for (int row = 1; row <= 25; ++row) rows += row_text(row) + "\n";
        return rows;
    };
    door.page_pausing = 0;
    for (const Lines& shape : shapes) {
        door.baud_rate = shape.baud;
        const size_t block = shape.baud ? shape.baud / 40 : 64;
        constexpr int count = 400;
        write("PAGES.ASC", numbered_lines(count, shape.length));
        const std::string last = "line " + std::to_string(count) + ".";
        for (const Request& r : requests) {
            SCOPED_TRACE(std::string(r.name) + ", " + std::to_string(shape.length) + "-byte lines at " +
                         std::to_string(shape.baud));
            line.forget();
            screen_clear();
            door.display_pause_allowed = door.display_stop_allowed = r.allowed;
            bool asked = false, paused = false;
            std::string at_request;
            int runs_since = 0;
            on_kernel = [&](int) {
                const std::string now = shown_so_far(line);
                if (!asked && now.find("line 5.") != std::string::npos) {
                    asked = true;
                    door_note_display_key(static_cast<uint8_t>(r.request));
                    door_buffer_key(static_cast<uint8_t>(r.request), 0);
                    at_request = now;
                } else if (asked && !paused && now == at_request && ++runs_since == 20) {
                    paused = true;  // still waiting: give it a key
                    door_buffer_key('z', 0);
                }
            };
            EXPECT_EQ(door_send_file("PAGES"), 1);
            on_kernel = nullptr;
            EXPECT_EQ(shown_so_far(line).find(last) != std::string::npos, r.all_shown);
            // For 300-byte lines at 38400 the limit is 2 * (960 + 300) = 2520 bytes after the
            // request. A local session has no sent bytes to measure.
            if (!r.all_shown && shape.baud != 0) {
                // The block on its way and the one gathered when the key came.
                EXPECT_LE(line.sent.size(), at_request.size() + 2 * (block + shape.length));
            }
            EXPECT_EQ(paused, r.paused);
            door_clear_input();
        }
    }
}

TEST_F(DisplayFileTest, HotkeyMenuReturnsTheKeyAsWrittenInEitherCase)
{
    // Eleven lines stay below the twenty that fit before a page prompt, so the typed keys are read
    // by the menu and not by a prompt.
    write("HOT.ASC", lines(1, 10) + "END\r\n");
    struct Hot {
        const char* name;
        std::string typed;
        char result;
    };
    // The x in "xb" is not in the list and is passed over. The result has the case used in the
    // list "aBc", whatever case was typed.
    const Hot hots[] = {
        {"lower typed, upper listed", "xb", 'B'},
        {"upper typed, lower listed", "A", 'a'},
    };
    for (const Hot& h : hots) {
        SCOPED_TRACE(h.name);
        line.forget();
        door_clear_input();
        type(h.typed);
        EXPECT_EQ(door_hotkey_menu("HOT", "aBc", 0), h.result);
        EXPECT_EQ(door.last_hotkey, h.result);
        EXPECT_EQ(line.sent.find("END"), std::string::npos);
        EXPECT_EQ(door_get_key(0), 0) << "keys typed during the display are used up";
    }
    // A hotkey typed during a menu of lines that do not divide the block.
    door.baud_rate = 38400;
    door.page_pausing = 0;
    write("LONG.ASC", numbered_lines(400, 81));
    line.forget();
    bool typed = false;
    on_kernel = [&](int) {
        if (typed || line.sent.find("line 5.") == std::string::npos) return;
        typed = true;
        door_buffer_key('b', 0);
    };
    EXPECT_EQ(door_hotkey_menu("LONG", "aBc", 0), 'B');
    on_kernel = nullptr;
    EXPECT_EQ(line.sent.find("line 400."), std::string::npos);
    door.baud_rate = 9600;
    door.page_pausing = 1;
    // Nothing typed: the whole menu, then 0 without waiting...
    line.forget();
    EXPECT_EQ(door_hotkey_menu("HOT", "aBc", 0), 0);
    EXPECT_NE(line.sent.find("END"), std::string::npos);
    // ...or the answer waited for.
    int after_end = 0;
    on_kernel = [&](int) {
        // Waits ten kernel runs after END was sent, so that the key comes during the wait for an
        // answer. The test for equality types it once.
        if (line.sent.find("END") != std::string::npos && ++after_end == 10)
            door_buffer_key('C', 0);
    };
    // END is still in line.sent from the menu before; without this the count to ten would begin at
    // once.
    line.forget();
    EXPECT_EQ(door_hotkey_menu("HOT", "aBc", 1), 'c');
    on_kernel = nullptr;
    // This call and the one for NONE ask for a wait, yet return 0 with no key typed: without a key
    // list or a file there is nothing to wait for.
    EXPECT_EQ(door_hotkey_menu("HOT", nullptr, 1), 0);
    EXPECT_EQ(door.last_error, error_bad_parameter);
    EXPECT_EQ(door_hotkey_menu("NONE", "a", 1), 0);
}

TEST_F(DisplayFileTest, CodesOnPassThroughTheEmulationToBothSides)
{
    door.display_codes_off = 0;
    std::strcpy(door.user_name, "Jane");
    // The literal is split after \x06 because A is a hexadecimal digit and would be read as part
    // of the escape.
    write("HI.ASC", "Hi \x06" "A!\r\n");
    EXPECT_EQ(door_send_file("HI"), 1);
    EXPECT_EQ(line.sent, "Hi Jane!\r\n");
    EXPECT_EQ(row_text(1), "Hi Jane!");
}

TEST_F(DisplayFileTest, CodesOfARipCompanionWriteOnTheLocalScreenOnly)
{
    door.display_codes_off = 0;
    door.user_rip = door.user_ansi = 1;
    std::strcpy(door.user_name, "Jane");
    door.user_download_kb = 42;
    write("MENU.RIP", "!|rip 1\r\n!|rip 2\r\n");
    // The texts that replace the codes must stay on the local screen like the rest of the
    // companion: neither the name nor 42 may turn up among the RIP bytes.
    write("MENU.ANS", "Hi \x06" "A, \x06" "T kB\r\n");
    EXPECT_EQ(door_send_file("MENU"), 1);
    EXPECT_EQ(line.sent, "!|rip 1\r\n!|rip 2\r\n");
    EXPECT_EQ(row_text(1), "Hi Jane, 42 kB");
}

TEST_F(DisplayFileTest, HostileFilesEndInGoodOrder)
{
    door.page_pausing = 0;
    // AVATAR and ANSI cut at the end of a file: the next file starts clean.
    write("CUT1.ASC", "abc\x16\x08\x05");
    write("CUT2.ASC", "\x1b[12;");
    write("NEXT.ASC", "X");
    // CUT1 stops inside an AVATAR position that has its row but no column; a state carried over
    // would take the X of NEXT.ASC as the column. CUT2 leaves an ANSI sequence open in the same
    // way.
    for (const char* cut : {"CUT1", "CUT2"}) {
        SCOPED_TRACE(cut);
        video_reset();
        screen_init();
        EXPECT_EQ(door_send_file(cut), 1);
        screen_gotoxy(1, 3);
        EXPECT_EQ(door_send_file("NEXT"), 1);
        EXPECT_EQ(row_text(3), "X");
    }
    // 10 MB of garbage with line ends now and then.
    std::string garbage(10 * 1024 * 1024, '\0');
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. The upper bits
    // are used because the low bits of such a generator repeat after short periods.
    uint32_t seed = 7;
    for (char& ch : garbage) {
        seed = seed * 1103515245 + 12345;
        ch = static_cast<char>(seed >> 23);
    }
    write("BIG.ASC", garbage);
    line.forget();
    EXPECT_EQ(door_send_file("BIG"), 1);
    EXPECT_EQ(line.sent.size(), garbage.size());
    // With codes and paging off the bytes go out unchanged. A plain comparison in EXPECT_TRUE
    // keeps a failure from printing two strings of 10 MB.
    EXPECT_TRUE(line.sent == garbage);
}

}  // namespace
