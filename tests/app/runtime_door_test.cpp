// What doors call, in whole-program sessions of a door of the runtime's own
// (tests/app/probe_door): a caller on the line, the bytes read as they arrive.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/door_process.h"
#include "tests/support/node_dir.h"

namespace {

// The probe's session: a caller on COM1 with ANSI, the line on standard
// input and output.
class ProbeDoorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        node.set_config({std::string("BBSDir ") + NodeDir::dos_node}, "PROBE.CFG");
        node.set_node_file("DORINFO1.DEF",
                           "VESK TEST BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
                           "JANE\r\nCALLER\r\nBERLIN\r\n1\r\n100\r\n45\r\n");
    }
    bool start(const std::string& what)
    {
        DoorOptions options = DoorOptions::for_node(node, VESK_PROBE_DOOR);
        options.args = {"PROBE.CFG", what};
        options.screen_dump.clear();
        options.env.push_back("DOOR_LINE=stdio");
        return door.start(options);
    }
    // Ends the probe with the key it waits for at the end.
    void finish()
    {
        ASSERT_TRUE(door.wait_for_output("done\r\n")) << door.output();
        door.send("x");
        EXPECT_EQ(door.wait_exit(), 0) << door.output();
    }

    NodeDir node;
    DoorProcess door;
};

// Text of 0-9 and A-Z over and over, as the probe writes it.
std::string pattern(size_t length)
{
    static constexpr char symbols[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text(length, ' ');
    for (size_t i = 0; i < length; ++i) text[i] = symbols[i % (sizeof symbols - 1)];
    return text;
}

TEST_F(ProbeDoorTest, LongPrintfLineReachesTheCallerWholeWithItsLineEnd)
{
    ASSERT_TRUE(start("printf"));
    finish();
    const std::string line = "<" + pattern(603) + ">";  // 605 characters
    EXPECT_NE(door.output().find(line + "\r\n"), std::string::npos) << door.output();
    EXPECT_NE(door.output().find("\r\n\x1b[0;37;40mnext line\r\n"), std::string::npos)
        << door.output();
}

TEST_F(ProbeDoorTest, LongDispStrReachesTheCallerWhole)
{
    ASSERT_TRUE(start("disp"));
    finish();
    const std::string text = "<" + pattern(85897) + ">";  // 85,899 bytes
    EXPECT_NE(door.output().find(text + "next\r\n"), std::string::npos)
        << door.output().size() << " bytes read";
}

}  // namespace
