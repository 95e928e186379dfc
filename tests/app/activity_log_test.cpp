// The language door's activity log: written only when the configuration
// names LogFileName, one line per event with the time, the node and the
// door's name, the cause of the end by how the session ended, and whole
// lines when many nodes end at once into one log.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "tests/app/door_runs.h"

namespace {

// The lines of a log, without their line ends.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A log line: "2026-12-26 12:00:05 node 1 VESK: TEXT"; gives the node and
// the text, or false when the line is not whole.
bool parse_line(const std::string& line, int* node, std::string* text)
{
    static const std::regex form(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d node (\d+) VESK: (.*)$)");
    std::smatch m;
    if (!std::regex_match(line, m, form)) return false;
    *node = std::stoi(m[1]);
    *text = m[2];
    return true;
}

// The texts of a log whose lines are all whole and of the node.
std::vector<std::string> texts_of(const std::string& log, int node_number = 1)
{
    std::vector<std::string> texts;
    for (const std::string& line : lines_of(log)) {
        int node = 0;
        std::string text;
        EXPECT_TRUE(parse_line(line, &node, &text)) << line;
        EXPECT_EQ(node, node_number) << line;
        texts.push_back(text);
    }
    return texts;
}

void add_config_lines(const NodeDir& node, const std::vector<std::string>& lines)
{
    std::string config = node.read_file("NODE1/VESK.CFG");
    for (const std::string& line : lines) config += line + "\r\n";
    node.set_node_file("VESK.CFG", config);
}

enum class End { choice, hang_up, inactivity };

struct Case {
    const char* name;
    End end;
    int status;
    std::vector<std::string> texts;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case cases[] = {
    {"NormalEnd", End::choice, 0,
     {"Jane Caller entering door", "Exiting door with errorlevel 0", "Exiting door"}},
    {"HangUp", End::hang_up, 1,
     {"Jane Caller entering door", "Carrier lost, exiting door", "Exiting door"}},
    {"Inactivity", End::inactivity, 4,
     {"Jane Caller entering door", "User keyboard inactivity time limit exceeded, exiting door",
      "Exiting door"}},
};

class ActivityLog : public ::testing::TestWithParam<Case> {};

TEST_P(ActivityLog, StartAndEndWithTheCause)
{
    const Case& c = GetParam();
    NodeDir node;
    make_remote_node(node, three_languages);
    std::vector<std::string> config = {"LogFileName C:\\NODE1\\VESK.LOG"};
    // The shortest timeout the door takes: the session ends after a second
    // without a key.
    if (c.end == End::inactivity) config.push_back("InactivityTimeout 1");
    add_config_lines(node, config);

    DoorProcess door;
    ASSERT_TRUE(door.start(remote_options(node)));
    ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
    if (c.end == End::choice) door.send("2\r");
    if (c.end == End::hang_up) door.close_terminal();
    EXPECT_EQ(door.wait_exit(), c.status) << door.output();
    EXPECT_EQ(texts_of(node.read_file("NODE1/VESK.LOG")), c.texts);
}

INSTANTIATE_TEST_SUITE_P(Door, ActivityLog, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A second session appends to the log; a name in code page 437 is written as
// UTF-8.
TEST(ActivityLogFile, SessionsAppend)
{
    NodeDir node;
    make_remote_node(node, three_languages);
    node.set_node_file("DORINFO1.DEF",
                       "VESK TEST BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
                       "J\x8aR\x99ME\r\nCALLER\r\nBERLIN\r\n1\r\n100\r\n45\r\n");
    add_config_lines(node, {"LogFileName VESK.LOG"});
    for (int session = 0; session < 2; ++session) {
        DoorProcess door;
        ASSERT_TRUE(door.start(remote_options(node)));
        ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
        door.send("\r");
        EXPECT_EQ(door.wait_exit(), 0) << door.output();
    }
    std::vector<std::string> texts = texts_of(node.read_file("NODE1/VESK.LOG"));
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], "J\u00e8r\u00d6me Caller entering door");
    EXPECT_EQ(texts[3], texts[0]);
}

// Without LogFileName, or with DisableLogging, no log file appears anywhere
// in the tree.
TEST(ActivityLogFile, NoneUnlessNamed)
{
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"LogFileName VESK.LOG", "DisableLogging"}}) {
        NodeDir node;
        make_remote_node(node, three_languages);
        add_config_lines(node, extra);
        DoorProcess door;
        ASSERT_TRUE(door.start(remote_options(node)));
        ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
        door.send("1\r");
        EXPECT_EQ(door.wait_exit(), 0) << door.output();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(node.root())) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".LOG"), std::string::npos) << entry.path();
        }
    }
}

// Eight nodes share one log and their callers hang up at the same moment:
// each node's three lines are there, whole, and its two end lines together.
TEST(ActivityLogFile, EightNodesEndingAtOnce)
{
    constexpr int nodes = 8;
    NodeDir shared;  // drive D: of every node
    std::vector<std::unique_ptr<NodeDir>> dirs;
    std::vector<std::unique_ptr<DoorProcess>> doors;
    for (int n = 1; n <= nodes; ++n) {
        dirs.push_back(std::make_unique<NodeDir>());
        make_remote_node(*dirs.back(), three_languages);
        add_config_lines(*dirs.back(), {"LogFileName D:\\shared.log", "Node " + std::to_string(n)});
        DoorOptions options = remote_options(*dirs.back());
        options.env.push_back("DOOR_DRIVE_D=" + shared.root());
        doors.push_back(std::make_unique<DoorProcess>());
        ASSERT_TRUE(doors.back()->start(options));
    }
    for (auto& door : doors) ASSERT_TRUE(door->wait_for_output(prompt_text)) << door->output();
    for (auto& door : doors) door->close_terminal();
    for (auto& door : doors) EXPECT_EQ(door->wait_exit(), 1);

    const std::vector<std::string> lines = lines_of(shared.read_file("shared.log"));
    ASSERT_EQ(lines.size(), size_t(3 * nodes)) << shared.read_file("shared.log");
    std::map<int, std::vector<std::string>> by_node;
    for (size_t i = 0; i < lines.size(); ++i) {
        int node = 0;
        std::string text;
        ASSERT_TRUE(parse_line(lines[i], &node, &text)) << lines[i];
        by_node[node].push_back(text);
        if (text == "Carrier lost, exiting door") {
            ASSERT_LT(i + 1, lines.size());
            int next_node = 0;
            std::string next;
            ASSERT_TRUE(parse_line(lines[i + 1], &next_node, &next));
            EXPECT_EQ(next_node, node);
            EXPECT_EQ(next, "Exiting door");
        }
    }
    ASSERT_EQ(by_node.size(), size_t(nodes));
    for (const auto& [node, texts] : by_node)
        EXPECT_EQ(texts, (std::vector<std::string>{"Jane Caller entering door",
                                                   "Carrier lost, exiting door", "Exiting door"}))
            << "node " << node;
}

}  // namespace
