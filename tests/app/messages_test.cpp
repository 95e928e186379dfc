// What the door says on standard error, where the BBS's log sees it, when
// something is wrong: a data file it cannot open (with the system's
// reason), a SYSDAT2.DAT it cannot find (with the path looked for), a
// DOOR_CONSOLE that names no terminal, a log file it cannot open; and
// DOOR_CHARSET in any case.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/app/door_runs.h"

namespace {

constexpr int nobody = 65534;

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

DoorOptions with_stderr(const NodeDir& node)
{
    DoorOptions options = remote_options(node);
    options.stderr_path = node.path("stderr.txt");
    return options;
}

// A DOORS.TMP the door may not write: the caller sees the message with its
// line end, standard error has the reason.
TEST(Messages, DataFileThatCannotBeOpenedSaysWhy)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the door as an unprivileged user";
    NodeDir node;
    make_remote_node(node, three_languages);
    node.give_to(nobody, nobody);
    chmod(node.path("NODE1/NWORK/DOORS.TMP").c_str(), 0444);
    DoorOptions options = with_stderr(node);
    options.run_as_uid = options.run_as_gid = nobody;
    DoorProcess door;
    ASSERT_TRUE(door.start(options));
    ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
    door.send("1\r");
    EXPECT_EQ(door.wait_exit(), 1);
    EXPECT_NE(door.output().find("Unable to open: C:\\NODE1\\NWORK\\DOORS.TMP\r\n"), std::string::npos)
        << door.output();
    EXPECT_EQ(read_text(options.stderr_path),
              "Unable to open: C:\\NODE1\\NWORK\\DOORS.TMP (Permission denied)\n");
}

// A BBSDir that names the wrong directory: the caller's message, and on
// standard error the host path looked for.
TEST(Messages, Sysdat2NotFoundNamesThePathLookedFor)
{
    NodeDir node;
    make_remote_node(node, three_languages);
    node.set_config({"BBSDir C:\\NODE9"});
    DoorOptions options = with_stderr(node);
    DoorProcess door;
    ASSERT_TRUE(door.start(options));
    EXPECT_EQ(door.wait_exit(), 1);
    EXPECT_NE(door.output().find("C:\\NODE9\\SYSDAT2.DAT not found!"), std::string::npos) << door.output();
    EXPECT_EQ(read_text(options.stderr_path),
              "C:\\NODE9\\SYSDAT2.DAT not found (looked for " + node.root() +
                  "/NODE9/SYSDAT2.DAT); BBSDir in VESK.CFG names the node directory\n");
}

// A DOOR_CONSOLE that is no terminal: one line on standard error, and the
// door runs without a console.
TEST(Messages, ConsoleThatIsNoTerminal)
{
    NodeDir node;
    make_remote_node(node, three_languages);
    node.write_file("plain.txt", "not a terminal");
    const struct {
        std::string setting;
        std::string why;
    } cases[] = {
        {"/dev/vesk-nonexist", "No such file or directory"},
        {"bogus", "not auto, none or a terminal device"},
        {node.path("plain.txt"), "not a terminal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        DoorOptions options = with_stderr(node);
        for (std::string& entry : options.env)
            if (entry.rfind("DOOR_CONSOLE=", 0) == 0) entry = "DOOR_CONSOLE=" + c.setting;
        DoorProcess door;
        ASSERT_TRUE(door.start(options));
        ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
        door.send("1\r");
        EXPECT_EQ(door.wait_exit(), 0);
        EXPECT_EQ(read_text(options.stderr_path), "Cannot use DOOR_CONSOLE=" + c.setting + ": " + c.why +
                                                      "; the door runs without a console\n");
    }
}

// A log file that cannot be opened: one line on standard error, and the
// session goes on without a log.
TEST(Messages, LogFileThatCannotBeOpened)
{
    NodeDir node;
    make_remote_node(node, three_languages);
    node.set_config({std::string("BBSDir ") + NodeDir::dos_node, "LogFileName C:\\NOSUCH\\VESK.LOG"});
    DoorOptions options = with_stderr(node);
    DoorProcess door;
    ASSERT_TRUE(door.start(options));
    ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
    door.send("2\r");
    EXPECT_EQ(door.wait_exit(), 0);
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(2));
    EXPECT_EQ(read_text(options.stderr_path),
              "Unable to open the log file C:\\NOSUCH\\VESK.LOG (No such file or directory)\n");
}

// DOOR_CHARSET=UTF-8, as most people write it, is utf8: the separator
// arrives as U+2500.
TEST(Messages, CharsetInAnyCase)
{
    for (const char* value : {"UTF-8", "Utf8"}) {
        SCOPED_TRACE(value);
        NodeDir node;
        make_remote_node(node, three_languages);
        DoorOptions options = with_stderr(node);
        options.env.push_back(std::string("DOOR_CHARSET=") + value);
        DoorProcess door;
        ASSERT_TRUE(door.start(options));
        ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
        EXPECT_NE(door.output().find("\u2500\u2500\u2500"), std::string::npos) << door.output();
        door.send("1\r");
        EXPECT_EQ(door.wait_exit(), 0);
        EXPECT_EQ(read_text(options.stderr_path), "");
    }
}

}  // namespace
