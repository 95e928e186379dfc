// Running children with the door suspended, on the fake clock with a fake
// child: the time accounting, what the child finds suspended and what comes
// back, the program search, the limits, and the shell.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "door/control.h"
#include "platform/host/fake_clock.h"
#include "platform/host/process.h"
#include "screen/screen.h"
#include "serial/serial.h"
#include "session/kernel.h"
#include "session/spawn.h"
#include "tests/support/session_fixture.h"
#include "term/input.h"

using namespace vesk;

namespace {

// A port that notes its opens and closes.
class PortLine : public FakeLine {
public:
    bool is_open = false;
    // Counts opens, so that a port closed and opened again can be told from one that was never
    // closed.
    int opens = 0;
    void open() override
    {
        is_open = true;
        ++opens;
    }
    // The inbound queue is left alone, so bytes that arrive while the port is closed stay there
    // until the door drops them.
    void close() override { is_open = false; }
};

// What a fake child saw and did.
struct ChildRun {
    std::string path;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    // True when the program came with a null environment, which the empty list above could not
    // tell from an environment without entries.
    bool own_environment = false;
    bool port_open = false;
    // Row 1 of the local screen at the start of the child; it stays empty when no row reader is
    // set.
    std::string first_row;
};

// Stands in for the process runner. Each run is recorded, the fake clock jumps by the child's
// running time, the caller's typing is queued, and the preset result is returned. No process
// starts, so a ten-minute child costs the test no time.
class FakeChild : public ChildRunner {
public:
    FakeClock* clock = nullptr;
    // Null in the tests that have no serial port; port_open is then false and nothing is typed.
    PortLine* port = nullptr;
    int64_t seconds = 0;  // how long the child runs
    int result = 0;
    // Handed back only together with a result of -1.
    int error = 0;
    std::string types_on_line;  // the caller types while the child runs
    // One entry for each start, in order. An empty list proves that a call failed before it
    // reached the runner.
    std::vector<ChildRun> runs;
    // A pointer, because row_text is a protected member of SessionTest that this class cannot
    // name; SpawnTest passes its address in.
    std::string (*row_reader)(int) = nullptr;

    int run(const ChildProgram& program, int* error_out) override
    {
        // The record is made before the clock moves and the caller types, so it holds what the
        // child finds when it starts.
        ChildRun r;
        r.path = program.path;
        // A null list is accepted and gives no entries. The strings are copied, so the record does
        // not depend on the caller's arrays after the run.
        for (const char* const* a = program.arguments; a && *a; ++a) r.arguments.push_back(*a);
        r.own_environment = program.environment == nullptr;
        for (const char* const* e = program.environment; e && *e; ++e) r.environment.push_back(*e);
        r.port_open = port && port->is_open;
        if (row_reader) r.first_row = row_reader(1);
        runs.push_back(r);
        if (clock) clock->advance_seconds(seconds);
        if (port)
            for (char c : types_on_line) port->inbound.push_back(static_cast<uint8_t>(c));
        if (result == -1 && error_out) *error_out = error;
        return result;
    }
};

// The tests change things that belong to the whole process: the working directory, three
// environment variables and the installed runner. SetUp saves or installs them and TearDown puts
// them back, so that no test affects the next.
class SpawnTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/vesk-spawn-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        saved_cwd = std::filesystem::current_path();
        for (const char* name : {"PATH", "COMSPEC", "SHELL"}) {
            const char* value = std::getenv(name);
            // An unset variable and an empty one are different to the code under test, so was_set
            // remembers which it was; the value alone is empty in both cases.
            saved_env.push_back({name, value ? value : "", value != nullptr});
        }
        // The child moves the fixture's own clock, which is how the door sees its minutes pass.
        child.clock = &clock;
        child.row_reader = &SessionTest::row_text;
        host_install_child_runner(&child);
    }
    void TearDown() override
    {
        // The runner is a member of this fixture and is destroyed with it, so the installed
        // pointer has to go first.
        host_install_child_runner(nullptr);
        // Leaves the test directory before it is removed below; the process would otherwise sit in
        // a directory that no longer exists.
        std::filesystem::current_path(saved_cwd);
        for (const SavedVariable& v : saved_env) {
            if (v.was_set)
                setenv(v.name, v.value.c_str(), 1);
            else
                unsetenv(v.name);
        }
        std::filesystem::remove_all(root);
        SessionTest::TearDown();
    }

    // Makes a file (and its directories) under the test directory; returns its path.
    std::string make(const std::string& relative)
    {
        const std::string path = root + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The search only needs the file to exist. Its content is never run, and it gets no
        // execute permission.
        std::ofstream(path) << "#!/bin/sh\n";
        return path;
    }
    // Empty when nothing was started, so the tables can give "" as the expected path of a failed
    // call.
    std::string last_path() const { return child.runs.empty() ? "" : child.runs.back().path; }

    struct SavedVariable {
        // Points to the string literals in SetUp, which outlive the fixture.
        const char* name;
        std::string value;
        bool was_set;
    };
    std::string root;  // the test directory
    std::filesystem::path saved_cwd;
    std::vector<SavedVariable> saved_env;
    FakeChild child;
};

// The child runs 630 seconds, which is ten whole minutes and 30 seconds over. A counted child
// takes 60 down to 50; under the sysop's shell or with child time free, 60 stays.
TEST_F(SpawnTest, CountedChildCostsItsWholeMinutesOnce)
{
    struct Case {
        const char* name;
        uint8_t shell, time_free;
        int16_t left_after;
    };
    for (const Case& c : {Case{"counted", 0, 0, 50}, Case{"sysop shell", 1, 0, 60},
                          Case{"child time free", 0, 1, 60}}) {
        SCOPED_TRACE(c.name);
        door.user_time_left = 60;
        // Read anew in each case, because the child and the steps below have moved the shared
        // clock.
        const int64_t begin = clock_steady_seconds();
        door.next_minute_time = begin + 60;
        door.sysop_shell_active = c.shell;
        door.child_time_free = c.time_free;
        const std::string program = make("prog");
        child.seconds = 10 * 60 + 30;
        EXPECT_EQ(door_spawn(door_spawn_wait, program.c_str(), nullptr, nullptr), 0);
        EXPECT_EQ(door.user_time_left, c.left_after);
        // The return from the child counts as activity, so its running time is not taken for an
        // idle caller.
        EXPECT_EQ(door.last_activity_time, begin + 630);

        door_kernel();  // the kernel does not take the same minutes again
        EXPECT_EQ(door.user_time_left, c.left_after);
        // The door's minute starts afresh when the child ends: 59 seconds cost nothing and the
        // 60th takes one minute. The child's odd 30 seconds are not carried over.
        clock.advance_seconds(59);
        door_kernel();
        EXPECT_EQ(door.user_time_left, c.left_after);
        clock.advance_seconds(1);  // a minute of the door's own time has passed
        door_kernel();
        EXPECT_EQ(door.user_time_left, c.left_after - 1);
        EXPECT_TRUE(session_exits.empty());
    }
}

TEST_F(SpawnTest, ChildFindsTheDoorSuspendedAndEverythingComesBack)
{
    PortLine port;
    serial_install_device(&port);
    door.baud_rate = 9600;
    SerialSettings settings;
    settings.baud_rate = 9600;
    // This is the first open; the one after the child makes the two that are expected below.
    serial_open(settings);
    child.port = &port;
    child.types_on_line = "typed during the child";
    door.clear_before_child = 1;

    screen_window_output();
    screen_set_attrib(0x1E);
    screen_gotoxy(1, 1);
    screen_puts("the door's screen");
    // A place away from the home position, so that the check of column 5 and row 7 shows a real
    // restore.
    screen_gotoxy(5, 7);
    door_buffer_key('k', 0);
    // The row is copied before the child, which sees it blank because clear_before_child is set.
    const std::string before = row_text(1);
    const std::string program = make("prog");
    std::filesystem::current_path(root);

    EXPECT_EQ(door_spawn(door_spawn_wait, program.c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(child.runs.size(), 1u);
    EXPECT_FALSE(child.runs[0].port_open);
    EXPECT_EQ(child.runs[0].first_row, "");  // a blank row
    // Without an argument list the program's path becomes argument 0.
    EXPECT_EQ(child.runs[0].arguments, std::vector<std::string>{program});
    EXPECT_TRUE(child.runs[0].own_environment);

    EXPECT_TRUE(port.is_open);
    EXPECT_EQ(port.opens, 2);
    EXPECT_EQ(row_text(1), before);
    ScreenTextInfo info{};
    screen_get_text_info(&info);
    // The output window ends at row 23, and it has to come back along with the attribute and the
    // cursor.
    EXPECT_EQ(info.window_bottom, 23);
    EXPECT_EQ(info.attribute, 0x1E);
    EXPECT_EQ(info.cursor_column, 5);
    EXPECT_EQ(info.cursor_row, 7);
    EXPECT_TRUE(port.inbound.empty());       // what came meanwhile is dropped
    EXPECT_EQ(door_fetch_key(), 0);           // and the key from before the child

    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(root));
    serial_close();
}

TEST_F(SpawnTest, WithoutClearingTheChildFindsTheScreenWithTheCursorHome)
{
    door.clear_before_child = 0;
    screen_puts("kept");
    const std::string program = make("prog");
    door_spawn(door_spawn_wait, program.c_str(), nullptr, nullptr);
    ASSERT_EQ(child.runs.size(), 1u);
    EXPECT_EQ(child.runs[0].first_row.substr(0, 4), "kept");
}

TEST_F(SpawnTest, ResultAndErrorOfTheChildComeBack)
{
    const std::string program = make("prog");
    // 0x0103 does not fit in one byte, so the test fails if the result is cut down to an exit
    // status of eight bits.
    child.result = 0x0103;
    EXPECT_EQ(door_spawn(door_spawn_wait, program.c_str(), nullptr, nullptr), 0x0103);
    child.result = -1;
    child.error = EACCES;
    // Cleared first, so that the EACCES below can only come from this call.
    errno = 0;
    EXPECT_EQ(door_spawn(door_spawn_wait, program.c_str(), nullptr, nullptr), -1);
    EXPECT_EQ(errno, EACCES);
}

TEST(SpawnPathCandidates, ElementsInOrderWithTheirLimits)
{
    const std::string long_dir = "/" + std::string(66, 'd');  // 67 characters
    const std::string longest = "/" + std::string(65, 'e');   // 66 characters
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> candidates;
    };
    // A semicolon separates the DOS list, where the colon belongs to the drive, and a colon
    // separates the host list. An empty element gives the bare name, and a slash is added only
    // where the element does not already end in a slash or backslash.
    const Case cases[] = {
        {"host list", "/usr/local/bin:/bin/:", {"/usr/local/bin/prog", "/bin/prog", "prog"}},
        {"DOS list", "C:\\DOS;C:\\UTIL\\;;D:", {"C:\\DOS/prog", "C:\\UTIL\\prog", "prog", "D:/prog"}},
        {"67 characters skipped", long_dir + ":/bin", {"/bin/prog"}},
        {"67 characters last", "/bin:" + long_dir, {"/bin/prog"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spawn_path_candidates(c.path.c_str(), "prog"), c.candidates);
    }
    // An element of 66 characters fits with a short name: 66 + 1 + 12 = 79.
    EXPECT_EQ(spawn_path_candidates(longest.c_str(), "abcdefgh.com"),
              std::vector<std::string>{longest + "/abcdefgh.com"});
    // One more character makes 66 + 1 + 13 = 80, which is over the limit of 79. The candidate is
    // left out, not shortened.
    EXPECT_TRUE(spawn_path_candidates(longest.c_str(), "abcdefgh.coms").empty());
}

// A leading slash or backslash, or a drive letter, fixes where the program is. A relative name
// such as sub/prog does not, and is still searched.
TEST(SpawnHasDirectory, OnlyBareNamesAreSearched)
{
    for (const char* searched : {"prog", "PROG.EXE", "sub/prog", "sub\\prog"}) EXPECT_FALSE(spawn_has_directory(searched)) << searched;
    for (const char* given : {"/bin/sh", "\\DOS\\X", "C:PROG", "c:\\prog"}) EXPECT_TRUE(spawn_has_directory(given)) << given;
}

// The tail is a length byte, the text, and a carriage return that the length does not count.
// Argument 0 is left out, and each later one gets a blank in front.
TEST(SpawnCommandTail, BlanksBeforeArgumentsAndTheLimit)
{
    uint8_t tail[spawn_tail_max + 3];
    const char* const two[] = {"name", "-c", "echo hi", nullptr};
    ASSERT_TRUE(spawn_command_tail(two, tail));
    // The text " -c echo hi" has 11 characters, hence 0x0b; with the length byte and the return
    // that makes 13 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tail), 13), std::string("\x0b -c echo hi\r"));
    ASSERT_TRUE(spawn_command_tail(nullptr, tail));
    EXPECT_EQ(tail[0], 0);
    EXPECT_EQ(tail[1], '\r');

    // The blank in front counts too: 124 + 1 = 125 just fits, and 125 + 1 = 126 is refused.
    const std::string fits(124, 'a'), too_long(125, 'a');
    const char* const at_limit[] = {"name", fits.c_str(), nullptr};
    const char* const over[] = {"name", too_long.c_str(), nullptr};
    ASSERT_TRUE(spawn_command_tail(at_limit, tail));
    EXPECT_EQ(tail[0], 125);
    EXPECT_EQ(tail[126], '\r');
    EXPECT_FALSE(spawn_command_tail(over, tail));
}

TEST_F(SpawnTest, NameWithoutExtensionTriesComThenExeThenItself)
{
    struct Case {
        std::vector<std::string> files;
        std::string runs;
    };
    const Case cases[] = {
        {{"a/prog.com", "a/prog.exe", "a/prog"}, "a/prog.com"},
        {{"b/prog.exe", "b/prog"}, "b/prog.exe"},
        {{"c/prog"}, "c/prog"},
    };
    // Each case has its own directory, so the files made for one cannot satisfy the search of
    // another.
    for (const Case& c : cases) {
        for (const std::string& f : c.files) make(f);
        // The directory is the first letter of the expected path: "b/prog.exe" gives the base
        // root/b/prog, without the extension.
        const std::string base = root + "/" + c.runs.substr(0, 1) + "/prog";
        SCOPED_TRACE(base);
        EXPECT_EQ(door_run_program(door_spawn_wait, base.c_str(), nullptr, nullptr), 0);
        EXPECT_EQ(last_path(), root + "/" + c.runs);
    }
    // A name with an extension must exist as it is.
    errno = 0;
    // c/prog is there from the loop above, so the failure also shows that the extension is not
    // dropped to find a match.
    const std::string missing = root + "/c/prog.sh";
    EXPECT_EQ(door_run_program(door_spawn_wait, missing.c_str(), nullptr, nullptr), -1);
    EXPECT_EQ(errno, ENOENT);
    // A DOS name finds its file in any case.
    make("d/prog.exe");
    std::filesystem::current_path(root + "/d");
    EXPECT_EQ(door_run_program(door_spawn_wait, "PROG", nullptr, nullptr), 0);
    // The path that runs has the spelling of the file on disk, not that of the request.
    EXPECT_EQ(last_path(), "prog.exe");
}

TEST_F(SpawnTest, PathSearchTriesEachDirectoryInOrder)
{
    make("two/prog");
    make("three/prog");
    // The root, the slash and the padding add up to 67. With a root of 22 characters the padding
    // is 44: 22 + 1 + 44.
    const std::string long_dir = root + "/" + std::string(66 - root.size(), 'l');  // 67 characters
    // The program really exists in the long directory, so passing over it can only be due to the
    // length. make wants a relative name, so the root and its slash are cut off.
    make(long_dir.substr(root.size() + 1) + "/prog");
    // The root itself holds no prog, so a find in the current directory cannot hide the result of
    // the path search.
    std::filesystem::current_path(root);

    struct Case {
        const char* name;
        std::string path;
        int16_t result;
        std::string runs;
    };
    const Case cases[] = {
        {"first that has it", root + "/one:" + root + "/two:" + root + "/three", 0, root + "/two/prog"},
        {"67 characters skipped", long_dir + ":" + root + "/three", 0, root + "/three/prog"},
        {"67 characters last", root + "/one:" + long_dir, -1, ""},
        {"none has it", root + "/one", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, last_path would still report the start from an earlier case when this one
        // fails.
        child.runs.clear();
        setenv("PATH", c.path.c_str(), 1);
        errno = 0;
        EXPECT_EQ(door_run_program(door_spawn_wait, "prog", nullptr, nullptr), c.result);
        EXPECT_EQ(last_path(), c.runs);
        if (c.result == -1) {
            EXPECT_EQ(errno, ENOENT);
        }
    }
    // A path with its directory is not searched; neither is anything without PATH.
    setenv("PATH", (root + "/two").c_str(), 1);
    // two/prog is on the path at this point, so a search would have succeeded.
    EXPECT_EQ(door_run_program(door_spawn_wait, (root + "/one/prog").c_str(), nullptr, nullptr), -1);
    unsetenv("PATH");
    EXPECT_EQ(door_run_program(door_spawn_wait, "prog", nullptr, nullptr), -1);
    EXPECT_EQ(errno, ENOENT);
    // The last case of the loop emptied the list, so this covers that case and both calls after
    // it.
    EXPECT_TRUE(child.runs.empty());
}

TEST_F(SpawnTest, LimitsAndModesStartNothing)
{
    const std::string program = make("prog");
    // With its blank this makes a tail of 126, one over the limit.
    const std::string too_long(125, 'a');
    const char* const long_tail[] = {"prog", too_long.c_str(), nullptr};
    const std::string big(32766, 'x');
    const char* const big_environment[] = {big.c_str(), nullptr};
    // One character less than the refused string above, and the longest that this test shows to be
    // accepted.
    const std::string fits(32765, 'x');
    const char* const full_environment[] = {fits.c_str(), nullptr};

    errno = 0;
    EXPECT_EQ(door_run_program(door_spawn_wait, program.c_str(), long_tail, nullptr), -1);
    EXPECT_EQ(errno, E2BIG);
    errno = 0;
    EXPECT_EQ(door_run_program(door_spawn_wait, program.c_str(), nullptr, big_environment), -1);
    EXPECT_EQ(errno, E2BIG);
    errno = 0;
    // A mode other than door_spawn_wait is refused before the program is started.
    EXPECT_EQ(door_run_program(1, program.c_str(), nullptr, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(child.runs.empty());

    const char* const arguments[] = {"name", "one", "two words", nullptr};
    EXPECT_EQ(door_run_program(door_spawn_wait, program.c_str(), arguments, full_environment), 0);
    ASSERT_EQ(child.runs.size(), 1u);
    // The argument with a blank in it reaches the runner as one string, not split in two.
    EXPECT_EQ(child.runs[0].arguments, (std::vector<std::string>{"name", "one", "two words"}));
    EXPECT_EQ(child.runs[0].environment, std::vector<std::string>{fits});
}

TEST_F(SpawnTest, ShellRunsTheCommandThroughComspecOrTheHostShell)
{
    const std::string host_shell = make("bin/hostsh");
    const std::string dos_interpreter = make("dos/COMMAND.COM");
    // SHELL points to a file made here, so the expected path does not depend on the machine that
    // runs the tests.
    setenv("SHELL", host_shell.c_str(), 1);

    unsetenv("COMSPEC");
    EXPECT_STREQ(door_command_interpreter(), host_shell.c_str());
    // door_shell answers 1 when the command could be started and 0 when it could not.
    EXPECT_EQ(door_shell("echo hi"), 1);
    ASSERT_EQ(child.runs.size(), 1u);
    EXPECT_EQ(child.runs[0].arguments, (std::vector<std::string>{host_shell, "-c", "echo hi"}));

    setenv("COMSPEC", dos_interpreter.c_str(), 1);
    // SHELL is still set, so this shows that COMSPEC comes first. The switch before the command
    // changes with the interpreter, from -c to /c.
    EXPECT_STREQ(door_command_interpreter(), dos_interpreter.c_str());
    EXPECT_EQ(door_shell("dir"), 1);
    EXPECT_EQ(child.runs.back().arguments, (std::vector<std::string>{dos_interpreter, "/c", "dir"}));

    // A COMSPEC that is not there falls back to the host's shell.
    setenv("COMSPEC", (root + "/missing/sh").c_str(), 1);
    EXPECT_EQ(door_shell("ls"), 1);
    EXPECT_EQ(child.runs.back().path, host_shell);

    // One that cannot start for another reason is not replaced.
    setenv("COMSPEC", dos_interpreter.c_str(), 1);
    child.result = -1;
    child.error = EACCES;
    const size_t runs = child.runs.size();
    EXPECT_EQ(door_shell("dir"), 0);
    // Exactly one more start: after EACCES the host's shell is not tried, although SHELL still
    // names a file that exists.
    EXPECT_EQ(child.runs.size(), runs + 1);
}

}  // namespace
