// The GoogleTest fixture of a door's whole-program tests: each test gets a
// node in a fresh temporary directory that stands for drive C: (node) and a
// scripted caller that runs the door on a pseudo-terminal (door); both clean
// up after the test.
//
//   class HelloTest : public DoorTest {};
//   TEST_F(HelloTest, GreetsTheCaller) {
//       caller_node("HELLO.CFG");                   // DORINFO1.DEF and HELLO.CFG
//       ASSERT_TRUE(start_door("/path/to/hello", {"HELLO.CFG"}));
//       ASSERT_TRUE(door.wait_for_output("Hello, Jane Caller!")) << door.output();
//       door.send("x");                             // the caller types
//       EXPECT_EQ(door.wait_exit(), 0);
//   }
//
// Every wait has a deadline (10 s unless given; 20 s for the exit) and fails
// instead of hanging; a door still running at the end of a test is killed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/node_dir.h"

class DoorTest : public ::testing::Test {
protected:
    // A caller on the node: DORINFO1.DEF for Jane Caller of Berlin, on COM1
    // at 38400 BPS with ANSI and 45 minutes left, and the door's
    // configuration file (in the node directory, where the door runs) with
    // BBSDir naming the node and the further lines given.
    void caller_node(const std::string& config_name,
                     const std::vector<std::string>& more_config = {}) const
    {
        std::vector<std::string> config = {std::string("BBSDir ") + NodeDir::dos_node};
        config.insert(config.end(), more_config.begin(), more_config.end());
        node.set_config(config, config_name);
        node.set_node_file("DORINFO1.DEF",
                           "VESK TEST BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
                           "JANE\r\nCALLER\r\nBERLIN\r\n1\r\n100\r\n45\r\n");
    }

    // How the program runs for the caller of caller_node: in the node
    // directory, the caller's line on the pseudo-terminal (DOOR_LINE=stdio),
    // so that door.output() holds the bytes the caller receives. Set
    // screen_dump on the result to read the local screen instead.
    DoorOptions caller_options(const std::string& program,
                               const std::vector<std::string>& args = {}) const
    {
        DoorOptions options = DoorOptions::for_node(node, program);
        options.args = args;
        options.screen_dump.clear();
        options.env.push_back("DOOR_LINE=stdio");
        return options;
    }

    bool start_door(const std::string& program, const std::vector<std::string>& args = {})
    {
        return door.start(caller_options(program, args));
    }

    NodeDir node;
    DoorProcess door;
};
