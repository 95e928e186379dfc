// The language door shows a VESKMENU display file of the node in place of
// its own list: locally rendered, and byte for byte to an ANSI caller.
#include <gtest/gtest.h>

#include "tests/app/door_runs.h"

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

}  // namespace
