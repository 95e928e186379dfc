// The door hosted as Linux BBSes run it: hang-ups and stop signals, the
// configuration file by any path, messages on standard error for settings
// that cannot be used, --help and --version, DEL as Backspace, and a local
// clock that jumps during a session.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/app/door_runs.h"

namespace {

// The node with that DOOR.SYS, dated 2001 so that its write-back shows in
// its modification time too.
void make_door_sys_node(const NodeDir& node)
{
    node.make_local_node(three_languages);
    node.set_config({std::string("BBSDir ") + NodeDir::dos_node});
    // A caller on COM1 at 38400 BPS, John Doe in small letters so that the
    // write-back shows (it upper-cases the name).
    node.set_node_file("DOOR.SYS", door_sys(52, "john doe", "COM1:", "38400"));
    utimbuf old{1000000000, 1000000000};
    utime(node.path("NODE1/DOOR.SYS").c_str(), &old);
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Line n (from 1) of a drop file with CR LF line ends.
std::string line_of(const std::string& text, int n)
{
    size_t at = 0;
    for (int i = 1; i < n && at != std::string::npos; ++i) {
        at = text.find("\r\n", at);
        if (at != std::string::npos) at += 2;
    }
    if (at == std::string::npos) return "";
    return text.substr(at, text.find("\r\n", at) - at);
}

// The caller hangs up (the pseudo-terminal, the door's controlling terminal,
// closes) or the BBS stops the node with SIGTERM, at the prompt: the session
// ends through the normal exit with errorlevel 1, and the drop file is
// written back. That such an end waits for nothing is timed on the fake
// clock (the exit's tests); here the deadline only tells an end from none.
TEST(Hosting, HangUpAndStopSignalEndInGoodOrder)
{
    for (bool hang_up : {true, false}) {
        SCOPED_TRACE(hang_up ? "hang-up" : "SIGTERM");
        NodeDir node;
        make_door_sys_node(node);
        DoorProcess door;
        ASSERT_TRUE(door.start(remote_options(node)));
        ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
        if (hang_up)
            door.close_terminal();
        else
            kill(door.pid(), SIGTERM);
        EXPECT_EQ(door.wait_exit(), 1);
        std::string written = node.read_file("NODE1/DOOR.SYS");
        EXPECT_EQ(line_of(written, 10), "JOHN DOE") << written;
        EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), NodeDir::sample_doors_tmp());
    }
}

// The local clock jumps an hour forward, then back, while the caller types:
// the session neither ends early (inactivity, time used up) nor counts the
// jump, and the minutes left go back unchanged.
TEST(Hosting, LocalClockStepsDuringASession)
{
    NodeDir node;
    make_door_sys_node(node);
    std::string shift = node.path("clock-shift");
    auto step_to = [&](const char* seconds) {
        std::string next = shift + ".new";
        std::ofstream(next) << seconds << "\n";
        std::rename(next.c_str(), shift.c_str());
    };
    step_to("0");
    DoorOptions options = remote_options(node);
    options.env.push_back("DOOR_TEST_CLOCK_SHIFT=" + shift);
    DoorProcess door;
    ASSERT_TRUE(door.start(options));
    ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
    size_t seen = door.output().size();
    step_to("3600");
    door.send("1");
    // The echo follows the prompt's input field (which may arrive after the
    // prompt) with no message between them.
    ASSERT_TRUE(door.wait_for_output_that(
        [&](const std::string& out) { return out.find('1', seen) != std::string::npos; }))
        << door.output();
    std::string between = door.output().substr(seen, door.output().find('1', seen) - seen);
    std::string text;  // what is left without the colour sequences
    for (size_t i = 0; i < between.size(); ++i) {
        if (between[i] != '\x1b') {
            text += between[i];
            continue;
        }
        while (i + 1 < between.size() && !std::isalpha(static_cast<unsigned char>(between[i + 1])))
            ++i;
        ++i;
    }
    EXPECT_EQ(text.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << between;
    step_to("-3600");
    door.send("\x7f");
    ASSERT_TRUE(door.wait_for_output("1\b \b")) << door.output();
    door.send("2\r");
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(2));
    std::string written = node.read_file("NODE1/DOOR.SYS");
    EXPECT_EQ(line_of(written, 19), "45") << written;
}

// A caller on xterm or PuTTY corrects a typo with the Backspace key (DEL).
TEST(Hosting, DelAtThePromptEditsTheLine)
{
    NodeDir node;
    make_remote_node(node, three_languages);
    DoorProcess door;
    ASSERT_TRUE(door.start(remote_options(node)));
    ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
    door.send("32\x7f");
    ASSERT_TRUE(door.wait_for_output("32\b \b")) << door.output();
    door.send("\r");
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(3));
}

// The configuration file named by a path of the host: absolute (60
// characters) or relative; and one saved with a byte-order mark.
TEST(Hosting, ConfigurationFileByAnyPathAndWithAByteOrderMark)
{
    struct Case {
        const char* name;
        bool absolute;
        std::string relative;  // under the node's root
        std::string head;      // bytes before the lines
    } cases[] = {
        {"Absolute", true, "", ""},
        {"Relative", false, "NODE1/CONF/NODE1/VESK.CFG", ""},
        {"ByteOrderMark", false, "NODE1/VESK.CFG", "\xEF\xBB\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeDir node;
        node.make_local_node(three_languages);
        node.remove("NODE1/VESK.CFG");
        std::string relative = c.relative;
        if (c.absolute) {
            // The root, then directories that bring the whole path to 60.
            relative = "CFG";
            size_t length = node.root().size() + 1 + relative.size() + 9;  // "/VESK.CFG"
            ASSERT_LT(length, 60u) << node.root();
            relative += std::string(60 - length, 'x');
        }
        std::string dir = relative.substr(0, relative.rfind('/') == std::string::npos
                                                 ? relative.size()
                                                 : relative.rfind('/'));
        if (c.absolute) relative += "/VESK.CFG";
        std::filesystem::create_directories(node.path(dir));
        // LocalMode first: a mark read as part of the keyword would lose it.
        node.write_file(relative, c.head + "LocalMode\r\nBBSDir C:\\NODE1\r\n");

        DoorOptions options = DoorOptions::for_node(node);
        std::string named = c.absolute ? node.path(relative) : relative.substr(6);
        if (c.absolute) {
            EXPECT_EQ(named.size(), 60u);
        }
        options.args = {named};
        expect_first_language_saved(node, options);
    }
}

// Settings that cannot be used end the door with one line on standard error
// that names the setting and its value; a configuration file named on the
// command line that is not there is a warning, and the door goes on.
TEST(Hosting, BadSettingsAreNamedOnStandardError)
{
    struct Case {
        std::string setting;  // NAME=value
        std::string why;
    } cases[] = {
        {"DOOR_LINE=telnet:99", "descriptor 99 is not open"},
        {"DOOR_LINE=fd:abc", "not a descriptor number"},
        {"DOOR_LINE=bogus", "not stdio, fd:N, telnet:N or a device path"},
        {"DOOR_LINE=/dev/vesk-no-such-tty", "No such file or directory"},
        {"DOOR_CHARSET=latin1", "not cp437, utf8 or auto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        NodeDir node;
        make_remote_node(node, three_languages);
        DoorOptions options = remote_options(node);
        if (c.setting.rfind("DOOR_LINE=", 0) == 0)
            options.env.back() = c.setting;  // in place of DOOR_LINE=stdio
        else
            options.env.push_back(c.setting);
        options.stderr_path = node.path("stderr.txt");
        DoorProcess door;
        ASSERT_TRUE(door.start(options));
        EXPECT_EQ(door.wait_exit(), 1);
        EXPECT_EQ(read_text(options.stderr_path), "Cannot use " + c.setting + ": " + c.why + "\n");
    }

    NodeDir node;
    make_remote_node(node, three_languages);
    DoorOptions options = remote_options(node);
    options.args = {"/no/such/dir/VESK.CFG"};
    options.stderr_path = node.path("stderr.txt");
    DoorProcess door;
    ASSERT_TRUE(door.start(options));
    // Without BBSDir the drop file is still found in the working directory,
    // but the node's files are sought at the root of drive C:.
    EXPECT_EQ(door.wait_exit(), 1);
    EXPECT_NE(door.output().find("\\SYSDAT2.DAT not found!"), std::string::npos) << door.output();
    EXPECT_EQ(read_text(options.stderr_path),
              "Configuration file not found, going on without it: /no/such/dir/VESK.CFG\n"
              "\\SYSDAT2.DAT not found (looked for " + node.root() + "/SYSDAT2.DAT); no configuration "
              "file /no/such/dir/VESK.CFG names the node directory (BBSDir)\n");
}

// A configuration file that is a device or a FIFO is refused, not read
// (reading /dev/zero would never end, opening a FIFO never come back); the
// door says so and goes on with its defaults. The same holds without a name
// on the command line.
TEST(Hosting, ConfigurationFileThatIsNotAPlainFileIsRefused)
{
    for (bool fifo : {false, true}) {
        for (bool named : {true, false}) {
            SCOPED_TRACE(std::string(fifo ? "a FIFO" : "/dev/zero") + (named ? ", named" : ", by default"));
            NodeDir node;
            make_remote_node(node, three_languages);
            node.remove("NODE1/VESK.CFG");
            const std::string config = node.path("NODE1/VESK.CFG");
            if (fifo)
                ASSERT_EQ(mkfifo(config.c_str(), 0600), 0);
            else
                ASSERT_EQ(symlink("/dev/zero", config.c_str()), 0);
            DoorOptions options = remote_options(node);
            if (named) options.args = {config};
            options.stderr_path = node.path("stderr.txt");
            DoorProcess door;
            ASSERT_TRUE(door.start(options));
            EXPECT_EQ(door.wait_exit(), 1);
            EXPECT_NE(door.output().find("\\SYSDAT2.DAT not found!"), std::string::npos) << door.output();
            const std::string said = read_text(options.stderr_path);
            EXPECT_EQ(said.rfind("Configuration file is not a plain file, going on without it: " +
                                     (named ? config : std::string("VESK.CFG")) + "\n",
                                 0),
                      0u)
                << said;
        }
    }
}

// Every file below a directory, by its path from there.
std::vector<std::string> files_below(const std::string& dir)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (!entry.is_directory()) files.push_back(entry.path().string().substr(dir.size()));
    std::sort(files.begin(), files.end());
    return files;
}

// A main directory that SYSDAT2.DAT names by a host path is taken as
// written: a session reads and creates its files there, never in the case
// twin beside it (another system's MAIN), and (seen through strace when it
// can run) lists no directory above the BBS.
TEST(Hosting, HostPathOfTheMainDirectoryIsTakenAsWritten)
{
    NodeDir node;
    make_remote_node(node, three_languages);
    std::filesystem::create_directories(node.path("main/MWORK"));
    node.write_file("MAIN/SYSDAT1.DAT", std::string(4096, 'T'));
    node.set_sysdat2(node.path("main"));
    const std::vector<std::string> twin = files_below(node.main());

    const std::string trace = node.path("openat.txt");
    const bool traced = access("/usr/bin/strace", X_OK) == 0;
    DoorOptions options = remote_options(node);
    if (traced) {
        options.args = {"-f", "-qq", "-e", "trace=openat", "-o", trace, options.program};
        options.program = "/usr/bin/strace";
        // LeakSanitizer cannot run under ptrace: a sanitizer build of the
        // door is traced without it.
        bool set = false;
        for (std::string& entry : options.env)
            if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
                entry += ":detect_leaks=0";
                set = true;
            }
        if (!set) options.env.push_back("ASAN_OPTIONS=detect_leaks=0");
    }
    DoorProcess door;
    ASSERT_TRUE(door.start(options));
    ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
    door.send("2\r");
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(2));
    EXPECT_EQ(files_below(node.main()), twin);
    EXPECT_TRUE(node.exists("main/SYSDAT1.DAT"));
    EXPECT_TRUE(node.exists("main/MWORK/USERS.DAT"));

    if (!traced) GTEST_SKIP() << "no strace: the listings are not seen";
    std::ifstream in(trace);
    std::string line;
    int listings = 0;
    while (std::getline(in, line)) {
        if (line.find("O_DIRECTORY") == std::string::npos) continue;
        size_t open_quote = line.find('"');
        std::string path = line.substr(open_quote + 1, line.find('"', open_quote + 1) - open_quote - 1);
        ++listings;
        // A relative path is below the working directory, the node's.
        if (path[0] == '/') {
            EXPECT_EQ(path.rfind(node.root() + "/", 0), 0u) << line;
        }
    }
    EXPECT_GT(listings, 0) << "the drop-file search lists the node directory";
}

// The drop-file error reaches standard error when standard output is the
// caller's line (no console), not only the caller.
TEST(Hosting, DropFileErrorReachesStandardError)
{
    NodeDir node;
    make_remote_node(node, three_languages);
    node.remove("NODE1/DORINFO1.DEF");
    DoorOptions options = remote_options(node);
    options.stderr_path = node.path("stderr.txt");
    DoorProcess door;
    ASSERT_TRUE(door.start(options));
    EXPECT_EQ(door.wait_exit(), 1);
    const std::string text =
        "Critical Error [RavoDodoz]: Unable to read door information (drop) file.\n";
    EXPECT_EQ(read_text(options.stderr_path), text);
    EXPECT_NE(door.output().find(text.substr(0, 30)), std::string::npos);
}

TEST(Hosting, HelpAndVersion)
{
    struct Case {
        std::string program;
        std::string option;
        std::string starts;
        std::vector<std::string> holds;
    } cases[] = {
        {vesk_program(), "--help", "Usage: vesk",
         {"DOOR_LINE", "DOOR_CHARSET", "DOOR_CONSOLE", "DOOR.SYS", "DOOR32.SYS", "Exit statuses",
          "or a fatal start-up error", "Sysop keys", "F1 ", "F9 ", "F10 ", "Up, Down", "Alt-C",
          "Alt-D", "Alt-H", "Alt-J", "Alt-K", "Alt-L", "Alt-N"}},
        {vesk_program(), "--version", "vesk ", {}},
        {VESK_BUILD_DIR "/bbsdata", "--version", "bbsdata ", {}},
    };
    std::string versions[2];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.program + " " + c.option);
        NodeDir node;
        DoorOptions options = DoorOptions::for_node(node, c.program);
        options.args = {c.option};
        DoorProcess door;
        ASSERT_TRUE(door.start(options));
        EXPECT_EQ(door.wait_exit(), 0);
        std::string out = door.output();
        EXPECT_EQ(out.rfind(c.starts, 0), 0u) << out;
        for (const auto& text : c.holds) EXPECT_NE(out.find(text), std::string::npos) << text;
        if (c.option == "--version") {
            versions[i - 1] = out.substr(c.starts.size());
            EXPECT_TRUE(!versions[i - 1].empty() && isdigit(versions[i - 1][0])) << out;
        }
    }
    EXPECT_EQ(versions[0], versions[1]) << "one version for both programs";
}

// A caller on a UTF-8 terminal: the separator arrives as U+2500, the
// accented letters as UTF-8, a clear screen also as ESC[2J ESC[H; typed
// UTF-8 is taken as code page 437, and a character without a code-page
// equivalent is no key at all.
TEST(Hosting, Utf8CallerOnStdio)
{
    NodeDir node;
    make_remote_node(node, {"English", "Deutsch", "Fran\x87" "ais"});
    DoorOptions options = remote_options(node);
    options.env.push_back("DOOR_CHARSET=utf8");
    DoorProcess door;
    ASSERT_TRUE(door.start(options));
    ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
    std::string separator;
    for (int i = 0; i < 79; ++i) separator += "\u2500";
    const std::string& out = door.output();
    EXPECT_NE(out.find(separator), std::string::npos) << out;
    EXPECT_NE(out.find("Fran\u00e7ais"), std::string::npos) << out;
    EXPECT_NE(out.find("\x0c\x1b[2J\x1b[H"), std::string::npos) << out;
    EXPECT_EQ(out.find("Fran\x87"), std::string::npos);
    door.send("9\r");
    ASSERT_TRUE(door.wait_for_output("Press any key")) << door.output();
    // The euro sign is dropped: "9" is the key, and Enter at the prompt ends.
    door.send("\u20ac" "9\r");
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), NodeDir::sample_doors_tmp());
}

// DOOR_CHARSET=auto asks a telnet client for its terminal type: xterm gets
// UTF-8, a BBS client code page 437. Unset, it is auto on a telnet socket,
// also the one a DOOR32.SYS names.
TEST(Hosting, TelnetClientTerminalTypeChoosesTheCharset)
{
    const std::string iac_do_ttype = "\xff\xfd\x18", ttype_send = "\xff\xfa\x18\x01\xff\xf0";
    enum How { auto_set, by_default, door32 };
    const struct {
        const char* terminal;
        How how;
    } cases[] = {
        {"XTERM-256COLOR", auto_set}, {"ANSI-BBS", auto_set}, {"xterm", by_default},
        {"xterm", door32}, {"ANSI-BBS", door32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.terminal) + " " + std::to_string(c.how));
        bool utf8 = c.terminal[0] == 'X' || c.terminal[0] == 'x';
        NodeDir node;
        make_remote_node(node, three_languages);
        // The caller's side of a telnet socket; the door holds only its own.
        CallerEnd caller;
        int door_end = -1;
        ASSERT_TRUE(telnet_pair(caller, door_end));
        DoorOptions options = remote_options(node);
        options.env.back() = "DOOR_LINE=telnet:" + std::to_string(door_end);
        if (c.how == auto_set) options.env.push_back("DOOR_CHARSET=auto");
        if (c.how == door32) {
            options.env.pop_back();  // the drop file names the line
            node.remove("NODE1/DORINFO1.DEF");
            node.set_node_file("DOOR32.SYS", "2\r\n" + std::to_string(door_end) +
                                                 "\r\n38400\r\nVESK BBS\r\n7\r\nJohn Doe\r\n"
                                                 "Johnny\r\n30\r\n45\r\n1\r\n1\r\n");
        }
        DoorProcess door;
        const bool started = door.start(options);
        close(door_end);
        ASSERT_TRUE(started);
        ASSERT_TRUE(caller.read_until(door, iac_do_ttype));
        caller.send("\xff\xfb\x18");
        ASSERT_TRUE(caller.read_until(door, ttype_send));
        caller.send(std::string("\xff\xfa\x18\x00", 4) + c.terminal + "\xff\xf0");
        ASSERT_TRUE(caller.read_until(door, prompt_text)) << caller.got;
        EXPECT_EQ(caller.got.find("\u2500") != std::string::npos, utf8);
        EXPECT_EQ(caller.got.find("\xc4\xc4\xc4") != std::string::npos, !utf8);
        caller.send("2\r");
        EXPECT_EQ(door.wait_exit(), 0) << caller.got;
        EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(2));
    }
}

}  // namespace
