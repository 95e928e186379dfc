// The bbsdata command, run as a program: every command on good and bad
// input, with its exit status (0 done, 1 absent, 2 bad usage or file).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bbsdata/users.h"
#include "tests/support/node_dir.h"

using namespace vesk;

// Handed to the spawned program, so that variables set by a test reach it.
extern char** environ;

namespace {

// status is the exit status, or -1 when the program did not start or was ended by a signal. out
// and err hold everything it wrote.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Binary mode keeps every byte as it is. A file that cannot be opened gives an empty string, not
// an error.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the built program with both outputs sent to files, waits for it and reads them back. With
// files and not pipes, a long output cannot block the program while the test is waiting.
ToolRun bbsdata(const NodeDir& dirs, std::vector<std::string> args)
{
    std::string out = dirs.path("tool.out"), err = dirs.path("tool.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncation matters because all runs in one test share these two files; the tail of an
    // earlier, longer output would otherwise remain.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = VESK_BUILD_DIR "/bbsdata";
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change from here until the
    // spawn; that is why the program name is inserted before.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Stays -1 when the spawn fails, which WIFEXITED does not take for a normal exit, so the
    // caller gets status -1.
    int status = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

// One line on standard error for every failure.
void expect_one_line(const ToolRun& run)
{
    ASSERT_FALSE(run.err.empty());
    // The first line feed has to be the last character, which rules out both a second line and a
    // missing line end.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

}  // namespace

TEST(Tool, HelpListsEveryCommand)
{
    NodeDir dirs;
    ToolRun run = bbsdata(dirs, {"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* command : {"doors-tmp", "set-language", "main-dir", "node-setup", "user-find",
                                "user-add", "user-rename", "queue-put", "queue-get", "hdr-find"})
        EXPECT_NE(run.out.find(command), std::string::npos) << command;
}

// Each says what is wrong: an unknown or missing command lists the
// commands, a bad number says what kind of number is expected.
TEST(Tool, BadUsageIsStatusTwo)
{
    NodeDir dirs;
    const std::string commands = "the commands are doors-tmp, set-language, main-dir, node-setup, "
                                 "user-find, user-add, user-rename, queue-put, queue-get, hdr-find";
    // Each case lists the arguments and a part of the message that must appear; the rest of the
    // line is free.
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{}, "a command is required; " + commands},
        {{"no-such-command"}, "unknown command no-such-command; " + commands},
        // An argument's control characters do not break the line.
        {{"user-a\ndd\r"}, "unknown command user-a\\x0Add\\x0D; " + commands},
        {{"set-language", dirs.node(), "1\n2"}, "not \"1\\x0A2\""},
        {{"doors-tmp"}, "NODE_DIR"},
        {{"set-language", dirs.node(), "three"},
         "N: a language number is expected (-32768 to 32767), not \"three\""},
        {{"set-language", dirs.node(), "99999"}, "a language number is expected"},
        {{"user-add", dirs.main(), "Ann", "x"}, "NUMBER: a user number is expected (1 to 65535)"},
        {{"user-add", dirs.main(), "Ann", "0"}, "a user number is expected"},
        {{"queue-get", dirs.main(), "-"}, "a record number is expected"},
        {{"hdr-find", dirs.main(), "1", "k"}, "a header key is expected"},
        {{"doors-tmp", dirs.node(), "extra"}, "extra"},
        {{"doors-tmp", std::string(90, 'd')}, ""},
    };
    for (const Case& c : cases) {
        ToolRun run = bbsdata(dirs, c.args);
        SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(run.status, 2);
        expect_one_line(run);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

TEST(Tool, DoorExchangeCommands)
{
    NodeDir dirs;
    // A 42-byte record with a language of -1 and all flag bits set.
    std::string record(42, '\0');
    record[10] = char(0xFF);
    record[11] = char(0xFF);
    for (int i = 32; i < 42; ++i) record[size_t(i)] = char(0xFF);
    dirs.set_doors_tmp(record);
    ToolRun shown = bbsdata(dirs, {"doors-tmp", dirs.node()});
    EXPECT_EQ(shown.status, 0);
    // Showing the record does not mask it: all ten flag bytes appear as they are in the file.
    EXPECT_EQ(shown.out, "language: -1\nflags: ff ff ff ff ff ff ff ff ff ff\n");

    EXPECT_EQ(bbsdata(dirs, {"set-language", dirs.node(), "3"}).status, 0);
    shown = bbsdata(dirs, {"doors-tmp", dirs.node()});
    // Only the store clears the reserved bits, leaving ff and 07, the low eleven flags.
    EXPECT_EQ(shown.out, "language: 3\nflags: ff 07 00 00 00 00 00 00 00 00\n");

    // Missing directory, missing file, short file: nothing is created.
    for (const std::string& node : {dirs.path("NOWHERE"), dirs.root()}) {
        // The first directory does not exist; the second does, but has no NWORK and no node files.
        // Both must end the same way, with nothing created.
        for (const char* command : {"doors-tmp", "main-dir"}) {
            ToolRun run = bbsdata(dirs, {command, node});
            EXPECT_EQ(run.status, 2) << command << " " << node;
            expect_one_line(run);
        }
        EXPECT_EQ(bbsdata(dirs, {"set-language", node, "1"}).status, 2);
    }
    EXPECT_FALSE(dirs.exists("NWORK"));
    // One byte short of a record, which is enough for both commands to refuse it and leave it
    // unchanged.
    dirs.set_doors_tmp(std::string(41, 'x'));
    EXPECT_EQ(bbsdata(dirs, {"doors-tmp", dirs.node()}).status, 2);
    EXPECT_EQ(bbsdata(dirs, {"set-language", dirs.node(), "2"}).status, 2);
    EXPECT_EQ(dirs.read_file("NODE1/NWORK/DOORS.TMP"), std::string(41, 'x'));
}

TEST(Tool, NodeSetupAndMainDir)
{
    NodeDir dirs;
    ToolRun first = bbsdata(dirs, {"node-setup", dirs.node()});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "1\n");
    // With no SYSDAT2.DAT present, the node's directory becomes its own main directory, so the
    // system record is created there too.
    EXPECT_EQ(dirs.read_file("NODE1/SYSDAT1.DAT").size(), 4096u);
    EXPECT_EQ(dirs.read_file("NODE1/NODE.DAT").size(), 4096u);
    // NODE.DAT exists by now, so the command repeats the number and does not count another node.
    EXPECT_EQ(bbsdata(dirs, {"node-setup", dirs.node()}).out, "1\n") << "already set up";
    ToolRun main_dir = bbsdata(dirs, {"main-dir", dirs.node()});
    EXPECT_EQ(main_dir.status, 0);
    EXPECT_EQ(main_dir.out, dirs.node() + "\\\n");

    // A second node of the same main directory.
    std::string second = dirs.path("MAIN");
    // MAIN serves as the second node here, and its path record names NODE1 as the main directory.
    // The count there is already 1, so this node gets 2.
    std::string sysdat2(256, '\0');
    // Replaces as many bytes as it puts in, so the record keeps its length of 256.
    sysdat2.replace(0, dirs.node().size() + 1, dirs.node() + "\\");
    dirs.write_file("MAIN/SYSDAT2.DAT", sysdat2);
    EXPECT_EQ(bbsdata(dirs, {"node-setup", second}).out, "2\n");

    ToolRun missing = bbsdata(dirs, {"node-setup", dirs.path("NOWHERE")});
    EXPECT_EQ(missing.status, 2);
    expect_one_line(missing);
}

// With C: mapped to a directory, a host path below it names the same
// directory as its DOS path; one outside it is refused, not read below C:.
TEST(Tool, HostPathWithDriveMapped)
{
    NodeDir dirs;
    dirs.set_sysdat2();
    // Set in the test's own environment, which the spawned program inherits.
    setenv("DOOR_DRIVE_C", (dirs.root() + "/").c_str(), 1);
    // The plain host path, the same with a slash at the end, and the DOS path must all give one
    // answer.
    for (const std::string& node : {dirs.node(), dirs.node() + "/", std::string(NodeDir::dos_node)}) {
        ToolRun run = bbsdata(dirs, {"main-dir", node});
        EXPECT_EQ(run.status, 0) << node << " " << run.err;
        EXPECT_EQ(run.out, std::string(NodeDir::dos_main) + "\n") << node;
    }
    ToolRun outside = bbsdata(dirs, {"main-dir", "/tmp/NODE1"});
    EXPECT_EQ(outside.status, 2);
    expect_one_line(outside);
    // The variable would otherwise stay set for every later test in this process.
    unsetenv("DOOR_DRIVE_C");
}

TEST(Tool, UserCommands)
{
    NodeDir dirs;
    // Without an index the command cannot tell whether the user exists, so it ends with status 2
    // and not with the 1 of an absent name.
    ToolRun absent_index = bbsdata(dirs, {"user-find", dirs.main(), "Ann"});
    EXPECT_EQ(absent_index.status, 2);
    expect_one_line(absent_index);

    // The command prints the slot, counted from 1. The index is still empty, so the name goes
    // straight to the slot its hash picks.
    EXPECT_EQ(bbsdata(dirs, {"user-add", dirs.main(), "Ann Smith", "12"}).out,
              std::to_string(bbs_name_hash("Ann Smith") + 1) + "\n");
    EXPECT_EQ(dirs.read_file("MAIN/MWORK/ALIAS.IDX").size(), 4258865u);
    // Lookup ignores case, and the output is the user number given to user-add, not the slot.
    ToolRun found = bbsdata(dirs, {"user-find", dirs.main(), "ANN SMITH"});
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out, "12\n");
    ToolRun none = bbsdata(dirs, {"user-find", dirs.main(), "Bob"});
    EXPECT_EQ(none.status, 1);
    expect_one_line(none);

    // The old name is matched without regard to case. The entry keeps its number 12, and the old
    // name is no longer found.
    EXPECT_EQ(bbsdata(dirs, {"user-rename", dirs.main(), "ann smith", "Ann Jones"}).status, 0);
    EXPECT_EQ(bbsdata(dirs, {"user-find", dirs.main(), "Ann Smith"}).status, 1);
    EXPECT_EQ(bbsdata(dirs, {"user-find", dirs.main(), "Ann Jones"}).out, "12\n");
    EXPECT_EQ(bbsdata(dirs, {"user-rename", dirs.main(), "Nobody", "X"}).status, 1);
    // An empty name would mark the user's slot free.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"user-rename", dirs.main(), "Ann Jones", ""}, {"user-add", dirs.main(), "", "3"}}) {
        ToolRun empty = bbsdata(dirs, args);
        EXPECT_EQ(empty.status, 2) << args[0];
        expect_one_line(empty);
    }
    // Both refused commands left the entry as it was.
    EXPECT_EQ(bbsdata(dirs, {"user-find", dirs.main(), "Ann Jones"}).out, "12\n");

    // A short index is unusable, and user-add does not overwrite it.
    dirs.write_file("MAIN/MWORK/USERS.IDX", std::string(650, '\0'));
    EXPECT_EQ(bbsdata(dirs, {"user-find", dirs.main(), "Ann Jones"}).status, 2);
    EXPECT_EQ(bbsdata(dirs, {"user-add", dirs.main(), "Ann", "1"}).status, 2);
    EXPECT_EQ(bbsdata(dirs, {"user-rename", dirs.main(), "Ann", "B"}).status, 2);
    // None of the three refused commands lengthened or rewrote the short index.
    EXPECT_EQ(dirs.read_file("MAIN/MWORK/USERS.IDX").size(), 650u);
    EXPECT_EQ(bbsdata(dirs, {"user-add", dirs.path("NOWHERE"), "Ann", "1"}).status, 2);
}

TEST(Tool, QueueCommands)
{
    NodeDir dirs;
    // The file does not exist yet; a put to record 3 creates it with records 1 to 3, each 4,096
    // bytes.
    ToolRun put = bbsdata(dirs, {"queue-put", dirs.main(), "3", "hello"});
    EXPECT_EQ(put.status, 0) << put.err;
    EXPECT_EQ(dirs.read_file("MAIN/MWORK/WHOSON.DAT").size(), 3u * 4096);
    // Byte 0xFF has to pass through as data and not be taken for the end of the queue.
    EXPECT_EQ(bbsdata(dirs, {"queue-put", dirs.main(), "3", std::string("\xFF!", 2)}).status, 0);
    EXPECT_EQ(bbsdata(dirs, {"queue-put", dirs.main(), "1", ""}).status, 0);
    ToolRun got = bbsdata(dirs, {"queue-get", dirs.main(), "3"});
    EXPECT_EQ(got.status, 0);
    // A second put adds to the queue, and one get takes everything in the order it was put.
    EXPECT_EQ(got.out, "hello\xFF!");
    // An empty queue is status 0 with no output; only an absent record gives status 1.
    got = bbsdata(dirs, {"queue-get", dirs.main(), "3"});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "") << "the queue was emptied";

    // A full queue stores what fits and says so.
    ToolRun full = bbsdata(dirs, {"queue-put", dirs.main(), "2", std::string(1030, 'q')});
    EXPECT_EQ(full.status, 2);
    expect_one_line(full);
    EXPECT_EQ(bbsdata(dirs, {"queue-get", dirs.main(), "2"}).out, std::string(1023, 'q'));

    ToolRun past_end = bbsdata(dirs, {"queue-get", dirs.main(), "4"});
    EXPECT_EQ(past_end.status, 1) << "an absent record";
    expect_one_line(past_end);
    // The file has three records, so 1004 lies 1,001 past the end, just over the limit. Record
    // numbers start at 1, which makes 0 and -1 bad values, not absent records.
    std::vector<std::vector<std::string>> bad = {
        {"queue-put", dirs.main(), "1004", "x"},              // more than 1,000 past the end
        {"queue-get", dirs.path("NOWHERE"), "1"},
        {"queue-put", dirs.path("NOWHERE"), "1", "x"},
        {"queue-put", dirs.main(), "0", "x"},
        {"queue-put", dirs.main(), "two", "x"},
        {"queue-get", dirs.main(), "-1"},
        {"queue-put", dirs.main(), "1"},
    };
    for (const auto& args : bad) {
        ToolRun run = bbsdata(dirs, args);
        EXPECT_EQ(run.status, 2) << args[0] << " " << args[2];
        expect_one_line(run);
    }
    EXPECT_FALSE(dirs.exists("NOWHERE"));
    // The refused put to record 1004 did not lengthen the file.
    EXPECT_EQ(dirs.read_file("MAIN/MWORK/WHOSON.DAT").size(), 3u * 4096);

    // A cut file: queue-get refuses the cut record; queue-put makes it whole.
    dirs.write_file("MAIN/MWORK/WHOSON.DAT", std::string(100, '\0'));
    EXPECT_EQ(bbsdata(dirs, {"queue-get", dirs.main(), "1"}).status, 2);
    EXPECT_EQ(bbsdata(dirs, {"queue-put", dirs.main(), "1", "ok"}).status, 0);
    EXPECT_EQ(bbsdata(dirs, {"queue-get", dirs.main(), "1"}).out, "ok");
}

TEST(Tool, HeaderFind)
{
    NodeDir dirs;
    std::string file;
    for (int32_t key : {10, 20, 20, 30}) {
        std::string header(1024, '\0');
        // The key stands at byte 303 with its low byte first, so 20 is stored as 14 00 00 00.
        for (int i = 0; i < 4; ++i) header[size_t(303 + i)] = char(uint32_t(key) >> (8 * i));
        file += header;
    }
    dirs.write_file("MAIN/MWORK/M0007.HDR", file);
    ToolRun found = bbsdata(dirs, {"hdr-find", dirs.main(), "7", "30"});
    EXPECT_EQ(found.status, 0);
    // The answer is the header's position counted from 1, and 30 is in the fourth.
    EXPECT_EQ(found.out, "4\n");
    // Of two headers with the same key, the first is found.
    EXPECT_EQ(bbsdata(dirs, {"hdr-find", dirs.main(), "7", "20"}).out, "2\n");
    // 25 would lie between two present keys, so the search has to end without settling for a
    // neighbour.
    ToolRun absent = bbsdata(dirs, {"hdr-find", dirs.main(), "7", "25"});
    EXPECT_EQ(absent.status, 1);
    expect_one_line(absent);

    // The file exists but holds no whole header, so the key is simply absent: status 1, not 2.
    dirs.write_file("MAIN/MWORK/M0008.HDR", std::string(500, '\x1E'));  // shorter than a header
    EXPECT_EQ(bbsdata(dirs, {"hdr-find", dirs.main(), "8", "30"}).status, 1);
    // 65536 and 4294967296 are just past 16 and 32 bits. Cut to size, both would become 0 and pass
    // as valid, so they must be refused as numbers.
    std::vector<std::vector<std::string>> bad = {
        {"hdr-find", dirs.main(), "9", "30"},  // no such file: not created
        {"hdr-find", dirs.path("NOWHERE"), "7", "30"},
        {"hdr-find", dirs.main(), "seven", "30"},
        {"hdr-find", dirs.main(), "7", "x"},
        {"hdr-find", dirs.main(), "65536", "30"},
        {"hdr-find", dirs.main(), "7", "4294967296"},
    };
    for (const auto& args : bad) {
        ToolRun run = bbsdata(dirs, args);
        EXPECT_EQ(run.status, 2) << args[1] << " " << args[2] << " " << args[3];
        expect_one_line(run);
    }
    // A lookup in a missing header file must not leave an empty one behind.
    EXPECT_FALSE(dirs.exists("MAIN/MWORK/M0009.HDR"));
}
