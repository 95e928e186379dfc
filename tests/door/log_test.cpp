// The activity log's settings and texts as start-up settles them, that no
// log file is written without a writer, and the runtime's writer: its lines
// for each event, the cause of the end by the errorlevel, and placeholders
// filled without a text ever being taken as a format.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "door/control.h"
#include "door/exit.h"
#include "door/init.h"
#include "door/log.h"
#include "platform/host/fixed_text.h"
#include "tests/support/session_fixture.h"

using namespace vesk;

namespace {

using DoorLogTest = StartUpTest;

TEST_F(DoorLogTest, ApplicationTextIsKeptOthersGetBuiltIns)
{
    // Set before door_init, since start-up fills only the slots still empty. Slot 8 must survive
    // while its neighbours get the built-in texts.
    door.log_messages[8] = "Caller wants the sysop";
    door.local_mode = 1;
    door_init();
    EXPECT_STREQ(door.log_messages[8], "Caller wants the sysop");
    EXPECT_STREQ(door.log_messages[0], "Carrier lost, exiting door");
    // The placeholder is stored unfilled; the number goes in when the line is written.
    EXPECT_STREQ(door.log_messages[5], "Exiting door with errorlevel %d");
    EXPECT_STREQ(door.log_messages[13], "Exiting door");
    EXPECT_STREQ(door.log_file_name, "DOOR.LOG");
}

TEST_F(DoorLogTest, NoWriterNoFile)
{
    // Both hooks are null until a writer is installed, so door_exit below must get by without
    // them.
    EXPECT_EQ(door_log_write, nullptr);
    EXPECT_EQ(door_log_close, nullptr);
    door.local_mode = 1;
    door_init();
    // Makes door_exit return here, so that the checks after it can run.
    door.exit_no_terminate = 1;
    door_exit(0, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "DOOR.LOG"));
}

// The first %s or %d takes the value, which is text even for %d, and %% becomes a single %.
// Everything else stays as it stands: "%n %x %s and %s" with "a" gives "%n %x a and %s", the
// second %s untouched.
TEST(DoorLogFill, FirstPlaceholderOnlyAndNoFormat)
{
    const struct {
        const char* text;
        const char* value;
        const char* filled;
    } cases[] = {
        {"%s entering door", "Jane Doe", "Jane Doe entering door"},
        {"Exiting door with errorlevel %d", "3", "Exiting door with errorlevel 3"},
        {"100%% sure: %s", "yes", "100% sure: yes"},
        {"%n %x %s and %s", "a", "%n %x a and %s"},
        {"Exiting door", "x", "Exiting door"},
        {"trailing %", "x", "trailing %"},
    };
    for (const auto& c : cases) EXPECT_EQ(door_log_fill(c.text, c.value), c.filled) << c.text;
}

// A file that can't be opened gives an empty list, which the callers' size checks then report.
std::vector<std::string> log_lines(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Drops the result of door_log_install, so that it can serve as the after_init_hook.
void install_writer() { door_log_install(); }

TEST_F(DoorLogTest, WriterLinesForEachEventThenTheCause)
{
    door.local_mode = 1;
    door.node_number = 3;
    text_copy(door.door_name, "TESTDOOR");
    door.log_messages[9] = "Chat with %s begins";
    door.after_init_hook = install_writer;
    door_init();
    door_log_write(6);
    door_log_write(7);
    // The escape byte must reach the log as "?", so that a caller's text can't send control
    // sequences to whoever displays the file.
    text_copy(door.xi_text77, "a question\x1b[2J");
    // One call gives two lines: the message of slot 8, then the reason for the chat.
    door_log_write(8);
    door_log_write(9);
    door_log_write(10);
    door_log_write(99);  // no such message: nothing
    door_log_text("Unable to write back /srv/b\xc3\xa4r/DOOR.SYS");  // a host path in UTF-8
    door.exit_no_terminate = 1;
    door_exit(2, 0);
    EXPECT_EQ(door_log_write, nullptr);
    EXPECT_EQ(door_log_close, nullptr);

    const std::vector<std::string> lines = log_lines(dir / "DOOR.LOG");
    // The fake clock isn't advanced, so all lines share one head of date, time, node number and
    // door name.
    const std::string head = "2026-01-01 00:00:00 node 3 TESTDOOR: ";
    // The first line comes from installing the writer inside door_init, and the last two from
    // door_exit(2, 0): the cause, then the closing text. "Chat with  begins" has two spaces
    // because the placeholder was filled with an empty text.
    const std::vector<std::string> texts = {
        "Sysop entering door",
        "Invoking operating system shell",
        "Returning from operating system shell",
        "User paging system operator",
        "Reason for chat: a question?[2J",
        "Chat with  begins",
        "Terminating sysop chat mode",
        "Unable to write back /srv/b\xc3\xa4r/DOOR.SYS",
        "System operator terminating call, exiting door",
        "Exiting door",
    };
    // Must stop the test on a mismatch, as the loop indexes lines by the size of texts.
    ASSERT_EQ(lines.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(lines[i], head + texts[i]);
}

// The end's line by the errorlevel: the kernel's causes with standard or
// custom errorlevels, anything else with its number.
TEST_F(DoorLogTest, CauseOfTheEndByTheErrorlevel)
{
    // The flag decides which numbers name a cause. Errorlevel 30 is the time limit only with
    // custom levels on, and 3 only with them off; otherwise each is logged as a bare number.
    const struct {
        bool custom;
        uint16_t errorlevel;
        const char* line;
    } cases[] = {
        {false, 1, "Carrier lost, exiting door"},
        {false, 3, "User's time limit expired, exiting door"},
        {false, 4, "User keyboard inactivity time limit exceeded, exiting door"},
        {false, 5, "System operator returning user to BBS, exiting door"},
        {false, 0, "Exiting door with errorlevel 0"},
        {false, 30, "Exiting door with errorlevel 30"},
        {true, 30, "User's time limit expired, exiting door"},
        {true, 3, "Exiting door with errorlevel 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Starts each case without a log, so the count of three lines below covers one session.
        std::filesystem::remove(dir / "DOOR.LOG");
        door.local_mode = 1;
        door.after_init_hook = install_writer;
        door_init();
        // Set after the hook has installed the writer, so the cause has to be worked out from the
        // values at exit.
        door.errorlevels_custom = c.custom ? 1 : 0;
        door.errorlevel_carrier = 10;
        door.errorlevel_hangup = 20;
        door.errorlevel_time = 30;
        door.errorlevel_inactivity = 40;
        door.errorlevel_drop = 50;
        door.exit_no_terminate = 1;
        door_exit(c.errorlevel, 0);
        const std::vector<std::string> lines = log_lines(dir / "DOOR.LOG");
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_NE(lines[1].find(std::string(": ") + c.line), std::string::npos) << lines[1];
    }
}

TEST_F(DoorLogTest, DisableLoggingInstallsNothing)
{
    door.local_mode = 1;
    door_init();
    // Set after start-up and just before the direct install call, which must then return false and
    // leave the write hook null.
    door.logging_disabled = 1;
    EXPECT_FALSE(door_log_install());
    EXPECT_EQ(door_log_write, nullptr);
    door.exit_no_terminate = 1;
    door_exit(0, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "DOOR.LOG"));
}

}  // namespace
