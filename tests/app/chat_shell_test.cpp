// The sysop's chat and shell during the language door's prompt, with the
// caller on the door's terminal and the sysop's console on a second
// pseudo-terminal: keys cross both ways in chat, and a shell gets the
// console and gives back the door's screen, console modes and port (a
// telnet caller's socket too).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <mutex>
#include <string>
#include <thread>

#include "tests/app/console_pty.h"
#include "tests/app/door_runs.h"
#include "tests/app/event_waits.h"

namespace {

bool same_modes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag;
}

std::string read_all(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SysopAtThePrompt : public ::testing::Test {
protected:
    void start(const std::string& comspec = "")
    {
        make_remote_node(node, three_languages);
        DoorOptions options = console_options();
        options.env.push_back("DOOR_LINE=stdio");
        if (!comspec.empty()) options.env.push_back("COMSPEC=" + comspec);
        ASSERT_TRUE(door.start(options));
        ASSERT_TRUE(door.wait_for_output("Enter language Number")) << door.output();
        ASSERT_TRUE(door.wait_for_screen_text(prompt_text)) << door.last_dump().text();
    }
    std::string shell_script(const std::string& body)
    {
        const std::string path = node.root() + "/shell.sh";
        node.write_file("shell.sh", "#!/bin/sh\n" + body);
        chmod(path.c_str(), 0755);
        return path;
    }
    // The node's options with the console on ours.
    DoorOptions console_options()
    {
        DoorOptions options = DoorOptions::for_node(node);
        for (std::string& entry : options.env)
            if (entry.rfind("DOOR_CONSOLE=", 0) == 0) entry = "DOOR_CONSOLE=" + console.device();
        return options;
    }
    // The door on a telnet socket whose other end is the caller's, the
    // console on ours.
    void start_telnet(CallerEnd& caller, const std::string& charset, const std::string& comspec)
    {
        make_remote_node(node, three_languages);
        int door_end = -1;
        ASSERT_TRUE(telnet_pair(caller, door_end));
        DoorOptions options = console_options();
        options.env.push_back("DOOR_LINE=telnet:" + std::to_string(door_end));
        options.env.push_back("DOOR_CHARSET=" + charset);
        options.env.push_back("COMSPEC=" + comspec);
        const bool started = door.start(options);
        close(door_end);
        ASSERT_TRUE(started);
    }
    // Chooses a language and checks it was stored: the caller's line works.
    void choose(int language)
    {
        door.send(std::to_string(language) + "\r");
        EXPECT_EQ(door.wait_exit(), 0) << door.output();
        EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(language));
    }

    ConsolePty console;
    NodeDir node;
    DoorProcess door;
};

TEST_F(SysopAtThePrompt, ChatCarriesKeysBothWaysAndEscapeEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(start());
    console.type("\x1b" "c");  // Alt-C
    ASSERT_TRUE(door.wait_for_output("placed you in chat mode")) << door.output();
    console.type("hello");
    EXPECT_TRUE(door.wait_for_output("hello")) << door.output();
    door.send("world");
    EXPECT_TRUE(door.wait_for_screen_text("helloworld")) << door.last_dump().text();

    console.type("\x1b");  // Escape, alone
    ASSERT_TRUE(door.wait_for_output("Chat mode ended.")) << door.output();
    choose(2);
}

TEST_F(SysopAtThePrompt, ShellHasTheConsoleAndTheDoorCarriesOnAfterIt)
{
    const std::string ran = node.root() + "/ran.txt";
    const std::string line = node.root() + "/line.txt";
    ASSERT_NO_FATAL_FAILURE(start(shell_script("echo ran > " + ran + "\nread line\necho \"$line\" > " +
                                               line + "\n")));
    const termios door_modes = console.modes();
    const ScreenDump before = door.last_dump();

    console.type("\x1b" "j");  // Alt-J
    ASSERT_TRUE(wait_for_file(ran)) << door.output();
    EXPECT_FALSE(same_modes(console.modes(), door_modes));  // the child's own modes
    console.type("typed at the console\n");
    ASSERT_TRUE(door.wait_for_output("...Thanks for waiting")) << door.output();
    EXPECT_EQ(node.read_file("line.txt"), "typed at the console\n");
    EXPECT_TRUE(door.output().find("Please wait a moment...") < door.output().find("Thanks for waiting"));

    ASSERT_TRUE(door.wait_for_screen_text("Thanks for waiting")) << door.last_dump().text();
    const ScreenDump& after = door.last_dump();
    for (int row = 1; row <= 6; ++row) EXPECT_EQ(after.row_text(row), before.row_text(row)) << row;
    EXPECT_EQ(after.row_text(25).substr(17, 13), before.row_text(25).substr(17, 13));  // Time: 45 mins
    EXPECT_NE(before.row_text(25).find("Time: 45 mins"), std::string::npos) << before.row_text(25);
    EXPECT_TRUE(same_modes(console.modes(), door_modes));
    choose(3);
}

pid_t pid_in(const std::string& path) { return pid_t(std::atoi(read_all(path).c_str())); }

// The sysop's shell that will not go: it ignores SIGHUP and SIGTERM, and so
// does the program it waits for, which stays in its process group. SIGTERM
// to the door, or the caller hanging up, while it runs ends it (in steps up
// to SIGKILL, to its group) and then the session as a lost carrier: status
// 1 within seconds, no process left behind.
class StubbornShell : public SysopAtThePrompt, public ::testing::WithParamInterface<bool> {
protected:
    std::string stubborn_script()
    {
        const std::string root = node.root();
        return shell_script("trap '' HUP TERM\nsleep 1000 &\necho $! > " + root + "/sleep.pid\necho $$ > " +
                            root + "/shell.pid\nwait\n");
    }
    // Starts the shell with Alt-J (unless typed already) and waits until it
    // and its program run.
    void start_shell(bool typed = false)
    {
        if (!typed) console.type("\x1b" "j");
        ASSERT_TRUE(wait_for_file(node.root() + "/shell.pid")) << door.output();
        ASSERT_TRUE(wait_for_file(node.root() + "/sleep.pid"));
        shell_ = pid_in(node.root() + "/shell.pid");
        sleeper_ = pid_in(node.root() + "/sleep.pid");
        ASSERT_GT(shell_, 0);
        ASSERT_GT(sleeper_, 0);
    }
    // The door ends as on a lost carrier, and takes both along. The steps
    // to SIGKILL take seconds; a door that waits for the shell never ends,
    // which the deadline tells apart however loaded the machine is.
    void expect_all_ended()
    {
        EXPECT_EQ(door.wait_exit(30000), 1) << door.output();
        EXPECT_TRUE(wait_gone(shell_));
        EXPECT_TRUE(wait_gone(sleeper_));
        EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), NodeDir::sample_doors_tmp());
    }
    pid_t shell_ = 0, sleeper_ = 0;
};

TEST_P(StubbornShell, EndsWithTheDoorOnSigtermOrHangUp)
{
    ASSERT_NO_FATAL_FAILURE(start(stubborn_script()));
    ASSERT_NO_FATAL_FAILURE(start_shell());
    if (GetParam())
        door.close_terminal();
    else
        kill(door.pid(), SIGTERM);
    expect_all_ended();
}

// A telnet caller who hangs up while the shell runs: the socket is watched
// while the port is closed.
TEST_F(StubbornShell, EndsWithTheDoorWhenATelnetCallerHangsUp)
{
    CallerEnd caller;
    ASSERT_NO_FATAL_FAILURE(start_telnet(caller, "cp437", stubborn_script()));
    ASSERT_TRUE(caller.read_until(door, prompt_text)) << caller.got;
    ASSERT_TRUE(door.wait_for_screen_text(prompt_text)) << door.last_dump().text();
    console.type("\x1b" "j");  // Alt-J; the door lets the caller take its output first
    ASSERT_TRUE(caller.read_until(door, "Please wait")) << caller.got;
    ASSERT_NO_FATAL_FAILURE(start_shell(true));
    caller.hang_up();
    expect_all_ended();
}

INSTANTIATE_TEST_SUITE_P(Door, StubbornShell, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "HangUp" : "Sigterm"); });

// On a console terminal of its own the shell runs in a process group of its
// own in the foreground of that terminal (job control works, a Ctrl-C typed
// there reaches it), and it inherits no descriptor of the console beyond its
// standard ones.
TEST_F(SysopAtThePrompt, ShellHasTheConsolesForegroundAndNoneOfItsDescriptors)
{
    const std::string root = node.root();
    ASSERT_NO_FATAL_FAILURE(start(shell_script(
        "set -- $(cat /proc/$$/stat)\necho \"$$ $5 $6 $8\" > " + root + "/groups.txt\n"
        "trap 'echo interrupted > " + root + "/int.txt; exit 0' INT\n"
        "echo ready > " + root + "/ready.txt\nwhile :; do sleep 1; done\n")));
    console.type("\x1b" "j");  // Alt-J
    ASSERT_TRUE(wait_for_file(root + "/ready.txt")) << door.output();
    std::istringstream groups(node.read_file("groups.txt"));
    pid_t shell = 0, group = 0, session = 0, foreground = 0;
    groups >> shell >> group >> session >> foreground;
    EXPECT_EQ(group, foreground) << "the shell's group has the console's foreground";
    EXPECT_NE(group, getpgid(door.pid()));
    EXPECT_NE(session, getsid(door.pid()));
    // Looked at while the shell waits, with no redirection of its own open.
    int standard = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(shell) + "/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        std::error_code ignored;
        const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
        if (fd <= 2)
            standard += target == console.device();
        else
            EXPECT_NE(target, console.device()) << "descriptor " << fd;
    }
    EXPECT_EQ(standard, 3);
    console.type("\x03");  // Ctrl-C at the console
    ASSERT_TRUE(wait_for_file(root + "/int.txt")) << "the shell did not get the interrupt";
    ASSERT_TRUE(door.wait_for_output("...Thanks for waiting")) << door.output();
    choose(2);
}

// A telnet caller whose client chose UTF-8: the shell closes the line and
// opens it again on the same socket; the client is not asked again for its
// terminal type and the caller still gets UTF-8.
TEST_F(SysopAtThePrompt, ShellDuringATelnetCallKeepsTheSocketAndTheCharset)
{
    CallerEnd caller;
    const std::string ran = node.root() + "/ran.txt";
    ASSERT_NO_FATAL_FAILURE(start_telnet(caller, "auto", shell_script("echo ran > " + ran + "\n")));

    const std::string ask = "\xff\xfd\x18";  // DO TERMINAL-TYPE
    ASSERT_TRUE(caller.read_until(door, ask)) << caller.got;
    caller.send("\xff\xfb\x18");
    ASSERT_TRUE(caller.read_until(door, "\xff\xfa\x18\x01\xff\xf0")) << caller.got;
    caller.send(std::string("\xff\xfa\x18\x00", 4) + "XTERM\xff\xf0");
    ASSERT_TRUE(caller.read_until(door, prompt_text)) << caller.got;
    ASSERT_TRUE(door.wait_for_screen_text(prompt_text)) << door.last_dump().text();

    console.type("\x1b" "j");  // Alt-J
    ASSERT_TRUE(caller.read_until(door, "...Thanks for waiting")) << caller.got;
    EXPECT_EQ(node.read_file("ran.txt"), "ran\n");
    EXPECT_EQ(caller.got.find(ask, caller.got.find(ask) + 1), std::string::npos) << "asked again";

    // A wrong number shows the menu again, its separator in UTF-8.
    caller.got.clear();
    caller.send("9\r");
    ASSERT_TRUE(caller.read_until(door, "Press any key")) << caller.got;
    caller.send(" ");
    ASSERT_TRUE(caller.read_until(door, prompt_text)) << caller.got;
    std::string separator;
    for (int i = 0; i < 79; ++i) separator += "\u2500";
    EXPECT_NE(caller.got.find(separator), std::string::npos) << caller.got;
    caller.send("2\r");
    EXPECT_EQ(door.wait_exit(), 0) << caller.got;
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(2));
}

// A child that is killed after putting the console in other modes, and one
// that cannot be found.
struct FailingShell {
    const char* name;
    const char* script;  // null: COMSPEC names a program that is not there
};

void PrintTo(const FailingShell& f, std::ostream* out) { *out << f.name; }

class FailingShells : public SysopAtThePrompt, public ::testing::WithParamInterface<FailingShell> {};

TEST_P(FailingShells, LeaveTheDoorRunningWithItsModes)
{
    const std::string comspec =
        GetParam().script ? shell_script(GetParam().script) : node.root() + "/missing/shell";
    ASSERT_NO_FATAL_FAILURE(start(comspec));
    const termios door_modes = console.modes();
    console.type("\x1b" "j");
    ASSERT_TRUE(door.wait_for_output("...Thanks for waiting")) << door.output();
    ASSERT_TRUE(door.wait_for_screen_text("Thanks for waiting")) << door.last_dump().text();
    EXPECT_TRUE(same_modes(console.modes(), door_modes));
    EXPECT_TRUE(door.running());
    choose(1);
}

INSTANTIATE_TEST_SUITE_P(Shells, FailingShells,
                         ::testing::Values(FailingShell{"Killed", "stty raw -echo\nkill -KILL $$\n"},
                                           FailingShell{"NotFound", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// In a local session the console is the door's own controlling terminal. A
// shell with job control takes the terminal's foreground for itself; killed,
// it cannot give it back, and the door takes it back.
TEST(LocalShell, KilledJobControlShellLeavesTheDoorItsTerminal)
{
    NodeDir node;
    node.make_local_node(three_languages);
    const std::string ran = node.root() + "/ran.txt";
    node.write_file("shell.sh", "#!/bin/sh\nexec bash --norc -i -c 'echo ran > " + ran + "; kill -KILL $$'\n");
    chmod((node.root() + "/shell.sh").c_str(), 0755);
    DoorOptions options = DoorOptions::for_node(node);
    options.env.push_back("COMSPEC=" + node.root() + "/shell.sh");
    DoorProcess door;
    ASSERT_TRUE(door.start(options));
    ASSERT_TRUE(door.wait_for_screen_text(prompt_text)) << door.last_dump().text();
    door.send("\x1b" "j");
    ASSERT_TRUE(door.wait_for_screen_text("Thanks for waiting")) << door.last_dump().text();
    EXPECT_EQ(node.read_file("ran.txt"), "ran\n");
    door.send("2\r");
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(2));
}

// A paste of 1,000 characters into chat, far more than the 255 keys of the
// input buffer, is echoed whole through either way of driving the port: the
// door takes from the port only what the buffer has room for.
TEST(ChatPaste, AThousandCharactersAreEchoedWhole)
{
    std::string paste;
    for (int i = 0; i < 200; ++i) {
        char word[8];
        std::snprintf(word, sizeof word, "w%03d ", i);
        paste += word;
    }
    for (const PortWay way : {PortWay::fossil, PortWay::uart}) {
        SCOPED_TRACE(port_way_name(way));
        ConsolePty console;
        NodeDir node;
        make_remote_node(node, three_languages, way);
        DoorOptions options = remote_options(node);
        use_console(options, console);
        DoorProcess door;
        ASSERT_TRUE(door.start(options));
        ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
        console.type("\x1b" "c");  // Alt-C
        ASSERT_TRUE(door.wait_for_output("placed you in chat mode")) << door.output();
        door.forget_output();
        door.send(paste);
        // Every word, in order (one that wraps shows again on the next line).
        auto all_words = [](const std::string& out) {
            size_t at = 0;
            for (int i = 0; i < 200; ++i) {
                char word[8];
                std::snprintf(word, sizeof word, "w%03d", i);
                at = out.find(word, at);
                if (at == std::string::npos) return false;
            }
            return true;
        };
        EXPECT_TRUE(door.wait_for_output_that(all_words)) << door.output();
        console.type("\x1b");  // Escape ends the chat
        ASSERT_TRUE(door.wait_for_output("Chat mode ended.")) << door.output();
        door.send("\r");
        EXPECT_EQ(door.wait_exit(), 0) << door.output();
    }
}

}  // namespace
