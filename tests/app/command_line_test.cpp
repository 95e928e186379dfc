// The vesk command line read in the test's own process: the door's
// configuration file argument and vesk attach's arguments that need no
// door.
#include "app/attach.h"
#include "app/language_door.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk;

namespace {

std::vector<char*> arguments(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

// An empty argument names no file: the door goes on with VESK.CFG and says
// nothing of a file "" that is not there.
TEST(CommandLine, AnEmptyConfigurationArgumentIsNone)
{
    std::vector<std::string> words = {"vesk", ""};
    std::vector<char*> argv = arguments(words);
    config_name_arg[0] = 'x';
    testing::internal::CaptureStderr();
    app_read_command_line(2, argv.data());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(config_name_arg, "");
}

// A node number no door can run on names no socket (not another node's,
// as one cut to 16 bits would); an empty argument is a wrong one.
TEST(CommandLine, AttachRefusesANodePastTheLastAndAnEmptyArgument)
{
    struct Case {
        std::string argument;
        int status;
        std::string said;
    } cases[] = {
        {"65536", 1, "vesk attach: there is no node 65536 (nodes are 0 to 65535)\n"},
        {"99999999999", 1, "vesk attach: there is no node 99999999999 (nodes are 0 to 65535)\n"},
        {"", 2, "Usage: vesk attach"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        std::vector<std::string> words = {c.argument};
        std::vector<char*> argv = arguments(words);
        testing::internal::CaptureStderr();
        EXPECT_EQ(attach_main(1, argv.data()), c.status);
        EXPECT_EQ(testing::internal::GetCapturedStderr().substr(0, c.said.size()), c.said);
    }
}

}  // namespace
