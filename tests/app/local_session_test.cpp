// The language door in a local session, as the sysop sees it: the menu and
// the status line on the local screen, the stored record, the sysop's keys.
#include <gtest/gtest.h>

#include "tests/app/console_pty.h"
#include "tests/app/door_runs.h"

namespace {

constexpr uint8_t bright_blue = 0x09, bright_cyan = 0x0B, bright_yellow = 0x0E;
constexpr uint8_t field_colour = 0x39;  // bright blue on cyan
constexpr uint8_t status_colour = 0x70;

class LocalSession : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& languages = three_languages)
    {
        node.make_local_node(languages);
        ASSERT_TRUE(door.start(DoorOptions::for_node(node)));
        ASSERT_TRUE(door.wait_for_screen_text(prompt_text))
            << door.last_dump().text() << "exit " << (door.running() ? -2 : door.wait_exit())
            << " output " << door.output();
    }
    std::string doors_tmp() const { return node.read_file("NODE1/NWORK/DOORS.TMP"); }
    const ScreenDump& screen() const { return door.last_dump(); }

    NodeDir node;
    DoorProcess door;
};

void expect_separator(const ScreenDump& screen, int row)
{
    for (int column = 1; column <= 79; ++column) {
        EXPECT_EQ(screen.character_at(column, row), 0xC4) << "row " << row << " column " << column;
        EXPECT_EQ(screen.attribute_at(column, row), bright_blue) << "row " << row << " column " << column;
    }
}

TEST_F(LocalSession, ShowsTheMenuAndTheStatusLineThenStoresTheChoice)
{
    ASSERT_NO_FATAL_FAILURE(start());
    expect_separator(screen(), 1);
    const char* rows[] = {" 1 English", " 2 Deutsch", " 3 Francais"};
    for (int i = 0; i < 3; ++i) {
        int row = 2 + i;
        EXPECT_EQ(screen().row_text(row).substr(0, strlen(rows[i])), rows[i]);
        for (int column = 1; column <= 3; ++column)
            EXPECT_EQ(screen().attribute_at(column, row), bright_cyan) << "row " << row;
        EXPECT_EQ(screen().attribute_at(4, row), bright_blue) << "row " << row;
    }
    expect_separator(screen(), 5);
    EXPECT_EQ(screen().row_text(6).substr(0, prompt_text.size()), prompt_text);
    EXPECT_EQ(screen().attribute_at(1, 6), bright_yellow);
    int field = static_cast<int>(prompt_text.size()) + 1;
    for (int column = field; column < field + 2; ++column) {
        EXPECT_EQ(screen().character_at(column, 6), 0xB0);
        EXPECT_EQ(screen().attribute_at(column, 6), field_colour);
    }
    for (int row = 7; row <= 23; ++row) EXPECT_EQ(screen().row_text(row), "");

    // The status line: the local caller is the sysop, with 60 minutes.
    std::string row24 = screen().row_text(24), row25 = screen().row_text(25);
    EXPECT_EQ(row24.rfind("Sysop of Unknown Location at 0 BPS", 0), 0u) << row24;
    EXPECT_EQ(row24.substr(69, 9), "[Node: 1]") << row24;
    EXPECT_EQ(row25.rfind("Security: 0", 0), 0u) << row25;
    EXPECT_EQ(row25.substr(17, 13), "Time: 60 mins") << row25;
    EXPECT_EQ(row25.substr(39, 6), "[ANSI]") << row25;
    EXPECT_EQ(row25.substr(69, 9), "[F9]=Help") << row25;
    for (int row = 24; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            EXPECT_EQ(screen().attribute_at(column, row), status_colour) << row << "," << column;

    door.send("2\r");
    EXPECT_EQ(door.wait_exit(), 0);
    EXPECT_EQ(doors_tmp(), sample_doors_tmp_with(2));
}

// What the caller types at the prompt, and the language stored (0: the
// record stays as it was).
struct Answer {
    const char* keys;
    int stored;
};

void PrintTo(const Answer& a, std::ostream* out) { *out << ::testing::PrintToString(a.keys); }

class Answers : public LocalSession, public ::testing::WithParamInterface<Answer> {};

TEST_P(Answers, EndTheDoorWithStatusZero)
{
    ASSERT_NO_FATAL_FAILURE(start({"One", "Two", "Three", "Four", "Five"}));
    door.send(GetParam().keys);
    EXPECT_EQ(door.wait_exit(), 0);
    if (GetParam().stored == 0)
        EXPECT_EQ(doors_tmp(), NodeDir::sample_doors_tmp());
    else
        EXPECT_EQ(doors_tmp(), sample_doors_tmp_with(GetParam().stored));
}

INSTANTIATE_TEST_SUITE_P(Prompt, Answers,
                         ::testing::Values(Answer{"0\r", 0}, Answer{"\r", 0}, Answer{"00\r", 0},
                                           Answer{"05\r", 5}, Answer{"1\r", 1},
                                           // Letters are refused by the line input.
                                           Answer{"x4\r", 4}));

TEST_F(LocalSession, InvalidNumberPausesThenShowsTheMenuAgain)
{
    ASSERT_NO_FATAL_FAILURE(start());
    door.send("7\r");
    ASSERT_TRUE(door.wait_for_screen_text("Press any key to continue")) << screen().text();
    int pause_row = screen().find_row("Press any key to continue");
    EXPECT_EQ(screen().row_text(pause_row),
              std::string(24, ' ') + "Press any key to continue");
    EXPECT_EQ(screen().attribute_at(25, pause_row), bright_yellow);
    // The line input ended the prompt's line; the message follows on the next.
    EXPECT_EQ(screen().find_row(prompt_text), 6);
    EXPECT_EQ(screen().row_text(7).rfind("That is an invalid number!", 0), 0u) << screen().text();
    EXPECT_EQ(screen().attribute_at(1, 7), bright_cyan);  // the colour the prompt left
    EXPECT_EQ(pause_row, 8);

    door.send(" ");
    // A cleared screen and a fresh list.
    ASSERT_TRUE(door.wait_for_screen([](const ScreenDump& dump) {
        return dump.find_row("Press any key") == 0 && dump.find_row(prompt_text) == 6;
    })) << screen().text();
    EXPECT_EQ(screen().find_row("invalid"), 0) << screen().text();
    door.send("\r");
    EXPECT_EQ(door.wait_exit(), 0);
    EXPECT_EQ(doors_tmp(), NodeDir::sample_doors_tmp());
}

// The sysop's keys as the console's terminal sends them.
struct SysopEnd {
    const char* name;
    const char* keys;
    int errorlevel;
};

void PrintTo(const SysopEnd& e, std::ostream* out) { *out << e.name; }

class SysopEnds : public LocalSession, public ::testing::WithParamInterface<SysopEnd> {};

TEST_P(SysopEnds, EndTheSessionWithTheirErrorlevel)
{
    ASSERT_NO_FATAL_FAILURE(start());
    door.send(GetParam().keys);
    EXPECT_EQ(door.wait_exit(), GetParam().errorlevel);
    EXPECT_EQ(doors_tmp(), NodeDir::sample_doors_tmp());
}

INSTANTIATE_TEST_SUITE_P(Keys, SysopEnds,
                         ::testing::Values(SysopEnd{"AltD", "\x1b" "d", 5},
                                           SysopEnd{"AltH", "\x1b" "h", 2},
                                           SysopEnd{"AltL", "\x1b" "l", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalSession, UpArrowAddsAMinuteOnTheStatusLine)
{
    ASSERT_NO_FATAL_FAILURE(start());
    door.send("\x1b[A");
    EXPECT_TRUE(door.wait_for_screen_text("Time: 61 mins")) << screen().text();
    door.send("\x1bOB\x1bOB");  // the application-mode Down arrow, twice
    EXPECT_TRUE(door.wait_for_screen_text("Time: 59 mins")) << screen().text();
    door.send("0\r");
    EXPECT_EQ(door.wait_exit(), 0);
}

TEST_F(LocalSession, F9ShowsTheHelpPageAndF10TurnsTheStatusLineOff)
{
    ASSERT_NO_FATAL_FAILURE(start());
    door.send("\x1b[20~");
    ASSERT_TRUE(door.wait_for_screen_text("[H]angup")) << screen().text();
    EXPECT_EQ(screen().row_text(24),
              "Alt: [C]hat [H]angup [L]ockout [J]Shell [K]eyboard [D]rop [N]ext \x18\x19 Time F1 F10");
    std::string banner = screen().row_text(25);
    EXPECT_NE(banner.find("VESK Language Door"), std::string::npos) << banner;
    EXPECT_EQ(screen().attribute_at(1, 25), status_colour);
    EXPECT_EQ(screen().attribute_at(80, 25), status_colour);

    door.send("\x1b[21~");
    ASSERT_TRUE(door.wait_for_screen(
        [](const ScreenDump& dump) { return dump.find_row("[H]angup") == 0; }));
    for (int row = 24; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            EXPECT_EQ(screen().character_at(column, row), ' ') << row << "," << column;
            EXPECT_EQ(screen().attribute_at(column, row), 0x07) << row << "," << column;
        }
    // The menu stays where it was.
    EXPECT_EQ(screen().find_row(prompt_text), 6);
    door.send("0\r");
    EXPECT_EQ(door.wait_exit(), 0);
}

}  // namespace

namespace {

// The first argument names the configuration file; a name longer than the
// host's path limit is refused rather than cut to another file's name.
TEST(CommandLine, NamesTheConfigurationFile)
{
    NodeDir node;
    node.make_local_node(three_languages);
    node.set_config({"LocalMode", std::string("BBSDir ") + NodeDir::dos_node}, "NODE1234.CFG");
    node.remove("NODE1/VESK.CFG");

    DoorOptions options = DoorOptions::for_node(node);
    options.args = {"NODE1234.CFG"};
    expect_first_language_saved(node, options);

    options.args = {std::string(5000, 'N')};
    DoorProcess refused;
    ASSERT_TRUE(refused.start(options));
    EXPECT_EQ(refused.wait_exit(), 1);
    EXPECT_NE(refused.output().find("Configuration file name too long (at most 4095 characters): "
                                    "NNNN"),
              std::string::npos)
        << refused.output();
}

// The console's terminal goes away without a SIGHUP to the door (a terminal
// program that closes its side, a wrapper that traps HUP). In a local
// session, where it is the only input, that is a lost carrier: status 1 at
// once, the drop file written back. A remote session carries on without it.
TEST(LostConsole, EndsALocalSessionAsALostCarrier)
{
    NodeDir node;
    node.make_local_node(three_languages);
    node.set_config({std::string("BBSDir ") + NodeDir::dos_node});
    node.set_node_file("DOOR.SYS", door_sys(52, "jane caller"));
    ConsolePty console;
    DoorOptions options = DoorOptions::for_node(node);
    use_console(options, console);
    DoorProcess door;
    ASSERT_TRUE(door.start(options));
    ASSERT_TRUE(door.wait_for_screen_text(prompt_text)) << door.last_dump().text();
    console.hang_up();
    EXPECT_EQ(door.wait_exit(), 1) << door.output();
    EXPECT_NE(node.read_file("NODE1/DOOR.SYS").find("JANE CALLER\r\n"), std::string::npos);
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), NodeDir::sample_doors_tmp());
}

TEST(LostConsole, LeavesARemoteSessionGoingOn)
{
    NodeDir node;
    make_remote_node(node, three_languages);
    ConsolePty console;
    DoorOptions options = remote_options(node);
    use_console(options, console);
    DoorProcess door;
    ASSERT_TRUE(door.start(options));
    ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
    console.hang_up();
    door.send("2");
    ASSERT_TRUE(door.wait_for_output("2")) << door.output();
    door.send("\r");
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(2));
}

}  // namespace
