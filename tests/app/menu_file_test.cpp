// The language door shows a VESKMENU display file of the node in place of
// its own list: locally rendered, and byte for byte to an ANSI caller.
#include <gtest/gtest.h>

#include "tests/app/door_runs.h"
#include "tests/support/numbered_lines.h"

namespace {

const std::string menu = "\x1b[2J\x1b[H\x1b[1;33;44m\xc9\xcd Pick one \xcd\xbb\x1b[0m\r\n"
                         "\x1b[1;36m 1\x1b[0m English\r\n\x1b[1;36m 2\x1b[0m Deutsch\r\n";

TEST(MenuFile, LocalScreenShowsTheDrawnMenuInsteadOfTheList)
{
    NodeDir node;
    node.make_local_node(three_languages);
    node.set_node_file("VESKMENU.ANS", menu);
    DoorProcess door;
    ASSERT_TRUE(door.start(DoorOptions::for_node(node)));
    ASSERT_TRUE(door.wait_for_screen_text(prompt_text)) << door.last_dump().text();
    const ScreenDump& screen = door.last_dump();
    EXPECT_EQ(screen.row_text(1).substr(0, 14), "\xc9\xcd Pick one \xcd\xbb");
    EXPECT_EQ(screen.attribute_at(1, 1), 0x1E);
    EXPECT_EQ(screen.attribute_at(2, 2), 0x0B);
    EXPECT_EQ(screen.row_text(3).substr(0, 10), " 2 Deutsch");
    EXPECT_EQ(screen.find_row("Francais"), 0) << screen.text();
    door.send("\r");
    EXPECT_EQ(door.wait_exit(), 0);
}

TEST(MenuFile, AnsiCallerGetsTheFileAsItIs)
{
    NodeDir node;
    make_remote_node(node, three_languages);
    node.set_node_file("veskmenu.ans", menu);
    DoorProcess door;
    ASSERT_TRUE(door.start(remote_options(node)));
    ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
    EXPECT_NE(door.output().find(menu), std::string::npos) << door.output();
    EXPECT_EQ(door.output().find("Francais"), std::string::npos);
    door.send("\r");
    EXPECT_EQ(door.wait_exit(), 0);
}

// A long menu of lines whose lengths do not divide the block that goes to
// the caller at once (960 bytes at 38400 BPS): once the caller has chosen
// non-stop at the page prompt, 's' stops it and 'p' pauses it until the next
// key, within a block.
class LongMenu : public ::testing::TestWithParam<size_t> {
protected:
    void start()
    {
        make_remote_node(node, three_languages);
        node.set_node_file("VESKMENU.ASC", numbered_lines(10000, GetParam()));
        ASSERT_TRUE(door.start(remote_options(node)));
        // Non-stop at the first page's prompt; the test then reads nothing
        // until the door has taken its key, so the door is in the middle of
        // the menu, waiting for room.
        ASSERT_TRUE(door.wait_for_output("Continue? [Y/n/=]")) << door.output();
        ASSERT_TRUE(door.send_and_wait_taken("="));
        ASSERT_TRUE(door.wait_until_waiting());
    }
    bool shown_whole() { return door.output().find("line 10000.") != std::string::npos; }

    NodeDir node;
    DoorProcess door;
};

TEST_P(LongMenu, StopKeyEndsTheDisplay)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(door.send_and_wait_taken("s"));
    ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output().size();
    EXPECT_FALSE(shown_whole());
    door.send("\r");
    EXPECT_EQ(door.wait_exit(), 0);
}

TEST_P(LongMenu, PauseKeyHoldsTheDisplayUntilTheNextKey)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(door.send_and_wait_taken("p"));
    // Held: neither the rest of the menu nor the prompt comes meanwhile.
    EXPECT_FALSE(door.wait_for_output(prompt_text, 2000));
    EXPECT_FALSE(shown_whole());
    door.send("x");
    ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output().size();
    EXPECT_TRUE(shown_whole());
    door.send("\r");
    EXPECT_EQ(door.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Door, LongMenu, ::testing::Values(81, 100, 300),
                         [](const auto& info) { return "LinesOf" + std::to_string(info.param); });

}  // namespace
