// The sysop's console of the real door on a pseudo-terminal: a key split
// over two writes, a resize to the common 80 x 24 and smaller, and ncurses
// mapped only when a console is drawn.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/app/door_runs.h"
#include "tests/support/terminal_screen.h"

namespace {

bool maps_ncurses(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libncurses") != std::string::npos) return true;
    return false;
}

// ncurses is loaded only for a console it draws: not for a remote session,
// nor for a terminal that speaks ANSI (the presenter's own sequences).
TEST(ConsoleLibrary, MappedOnlyWhenAConsoleIsDrawnThroughIt)
{
    struct Case {
        const char* what;
        bool local;
        const char* term;
        bool mapped;
    };
    for (const Case& c : {Case{"remote session", false, "xterm", false},
                          Case{"local session on xterm", true, "xterm", false},
                          Case{"local session on Eterm", true, "Eterm", true}}) {
        SCOPED_TRACE(c.what);
        NodeDir node;
        DoorOptions options;
        if (c.local) {
            node.make_local_node(three_languages);
            options = DoorOptions::for_node(node);
        } else {
            make_remote_node(node, three_languages);
            options = remote_options(node);
        }
        for (std::string& e : options.env)
            if (e.rfind("TERM=", 0) == 0) e = std::string("TERM=") + c.term;
        DoorProcess door;
        ASSERT_TRUE(door.start(options));
        ASSERT_TRUE(door.wait_for_output("Enter language Number")) << door.output();
        EXPECT_EQ(maps_ncurses(door.pid()), c.mapped);
        door.send("0\r");
        EXPECT_EQ(door.wait_exit(), 0);
    }
}

class ConsoleSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        node.make_local_node(three_languages);
        ASSERT_TRUE(door.start(DoorOptions::for_node(node)));
        ASSERT_TRUE(door.wait_for_screen_text(prompt_text)) << door.output();
    }

    struct RowStart {
        int row;  // from 0
        std::string text;
    };

    // Resizes the terminal and waits until a terminal of the new size, fed
    // only what the door drew after the resize, shows rows that begin so.
    ::testing::AssertionResult resize_and_see(int rows, int columns, const std::vector<RowStart>& expected)
    {
        size_t from = door.output().size();
        door.resize(rows, columns);
        std::string seen;
        bool shown = door.wait_for_output_that([&](const std::string& out) {
            TerminalScreen terminal(rows, columns);
            terminal.feed(out.substr(from));
            seen = terminal.text();
            for (const RowStart& e : expected)
                if (terminal.row_text(e.row).rfind(e.text, 0) != 0) return false;
            return true;
        });
        if (shown) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at " << columns << "x" << rows << " the door drew:\n" << seen;
    }

    NodeDir node;
    DoorProcess door;
};

TEST_F(ConsoleSession, KeySplitOverTwoWritesIsOneKey)
{
    ASSERT_TRUE(door.send_and_wait_read("\x1b"));
    door.send("[A");
    EXPECT_TRUE(door.wait_for_screen_text("Time: 61 mins")) << door.last_dump().text();
    door.send("0\r");
    EXPECT_EQ(door.wait_exit(), 0);
}

TEST_F(ConsoleSession, ResizeRedrawsTheScreenAndKeepsTheStatusLineAt80x24)
{
    EXPECT_TRUE(resize_and_see(24, 80, {{0, "\u2500\u2500\u2500"}, {5, prompt_text},
                                        {22, "Sysop of Unknown Location at 0 BPS"}, {23, "Security: 0"}}));
    EXPECT_TRUE(resize_and_see(20, 70, {{0, "VESK: the console needs 80x24, this terminal is 70x20"}, {1, ""}}));
    EXPECT_TRUE(resize_and_see(25, 80, {{5, prompt_text}, {23, "Sysop of"}, {24, "Security: 0"}}));
    door.send("0\r");
    EXPECT_EQ(door.wait_exit(), 0);
}

}  // namespace
