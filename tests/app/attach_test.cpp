// The console socket of the real door and `vesk attach`: a sysop attaches
// to a remote session that has no console, chats with the caller and
// detaches; a second client watches while the first holds the keys; a
// client of another user is refused; a socket left by a killed door is
// replaced; no socket outlives the door.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include "tests/app/door_runs.h"
#include "tests/support/terminal_screen.h"

namespace {

constexpr int nobody = 65534;
constexpr int other_group = 65533;

std::string socket_of(const NodeDir& node) { return node.root() + "/vesk-node1.sock"; }

bool is_socket(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// `vesk attach ARGS` on a terminal of its own, in the node directory with
// the door's runtime directory.
DoorOptions attach_options(const NodeDir& node, std::vector<std::string> args = {"1"})
{
    DoorOptions options = DoorOptions::for_node(node);
    options.screen_dump.clear();
    options.args = {"attach"};
    options.args.insert(options.args.end(), args.begin(), args.end());
    return options;
}

// Waits until an attached client's terminal, fed everything it drew,
// shows the text.
::testing::AssertionResult shows(DoorProcess& client, const std::string& text)
{
    std::string seen;
    bool found = client.wait_for_output_that([&](const std::string& out) {
        TerminalScreen terminal(25, 80);
        terminal.feed(out);
        seen = terminal.text();
        return seen.find(text) != std::string::npos;
    });
    if (found) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the attached console does not show \"" << text << "\":\n" << seen;
}

// Starts a door and waits for its prompt on the caller's side.
::testing::AssertionResult start_at_prompt(DoorProcess& door, const DoorOptions& options)
{
    if (!door.start(options)) return ::testing::AssertionFailure() << "the door did not start";
    if (!door.wait_for_output(prompt_text))
        return ::testing::AssertionFailure() << "no prompt; the caller got:\n" << door.output();
    return ::testing::AssertionSuccess();
}

class Attach : public ::testing::Test {
protected:
    void SetUp() override
    {
        make_remote_node(node, three_languages);
        DoorOptions options = remote_options(node);
        options.env.push_back("PS1=vesk-shell> ");  // for the sysop's shell
        ASSERT_TRUE(start_at_prompt(door, options));
        ASSERT_TRUE(is_socket(socket_of(node)));
    }

    NodeDir node;
    DoorProcess door;  // the caller's side: a remote session without a console
};

TEST_F(Attach, SysopChatsWithTheCallerAndDetaches)
{
    DoorProcess sysop;
    ASSERT_TRUE(sysop.start(attach_options(node)));
    EXPECT_TRUE(shows(sysop, prompt_text));
    EXPECT_TRUE(shows(sysop, "Jane Caller of Berlin at 38400 BPS"));  // the status line

    sysop.send("\x1b" "c");  // Alt-C
    ASSERT_TRUE(door.wait_for_output("chat mode")) << door.output();
    sysop.send("Hello Jane");
    EXPECT_TRUE(door.wait_for_output("Hello Jane")) << door.output();
    door.send("Hi sysop");
    EXPECT_TRUE(shows(sysop, "Hi sysop"));
    EXPECT_TRUE(shows(sysop, "Hello Jane"));
    sysop.send("\x1b" "c");  // Alt-C again ends the chat
    EXPECT_TRUE(door.wait_for_output("Chat mode ended.")) << door.output();

    sysop.send("\x1d");  // Ctrl-]
    EXPECT_EQ(sysop.wait_exit(), 0);
    EXPECT_NE(sysop.output().find("Detached from node 1."), std::string::npos) << sysop.output();

    door.send("1\r");
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(1));
    EXPECT_FALSE(node.exists("vesk-node1.sock"));
}

TEST_F(Attach, ASecondClientWatchesAndTakesTheKeysWhenTheFirstLeaves)
{
    DoorProcess first, second;
    ASSERT_TRUE(first.start(attach_options(node)));
    ASSERT_TRUE(shows(first, prompt_text));
    ASSERT_TRUE(second.start(attach_options(node)));
    EXPECT_TRUE(shows(second, prompt_text));

    // The watcher's key goes nowhere; the holder's reaches the prompt, and
    // both see its echo.
    ASSERT_TRUE(second.send_and_wait_read("2"));
    first.send("3");
    EXPECT_TRUE(door.wait_for_output("3")) << door.output();
    EXPECT_TRUE(shows(second, prompt_text + "3"));
    EXPECT_TRUE(shows(first, prompt_text + "3"));

    first.send("\x1d");
    EXPECT_EQ(first.wait_exit(), 0);
    second.send("\r");  // now the second holds the keyboard
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(3));
    EXPECT_EQ(second.wait_exit(), 0);
    EXPECT_NE(second.output().find("The door on node 1 has ended."), std::string::npos) << second.output();
    EXPECT_FALSE(node.exists("vesk-node1.sock"));
}

TEST_F(Attach, TheSysopsShellRunsOnTheAttachedTerminal)
{
    DoorProcess sysop;
    ASSERT_TRUE(sysop.start(attach_options(node)));
    ASSERT_TRUE(shows(sysop, prompt_text));
    sysop.send("\x1b" "j");  // Alt-J
    ASSERT_TRUE(door.wait_for_output("Please wait a moment...")) << door.output();
    ASSERT_TRUE(sysop.wait_for_output("vesk-shell> ")) << sysop.output();
    sysop.send("echo shell-$((6*7))\r");
    EXPECT_TRUE(sysop.wait_for_output("shell-42")) << sysop.output();
    sysop.forget_output();
    sysop.send("exit\r");
    EXPECT_TRUE(door.wait_for_output("...Thanks for waiting")) << door.output();
    EXPECT_TRUE(shows(sysop, prompt_text));  // drawn whole again
    EXPECT_EQ(door.output().find("shell-42"), std::string::npos) << "the caller saw the shell";
    sysop.send("\x1d");
    EXPECT_EQ(sysop.wait_exit(), 0);
    door.send("0\r");
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
}

// The attached terminal resized: 80 x 24 keeps the status line, a smaller
// one gets the console's notice, and 80 x 25 shows everything again.
TEST_F(Attach, AResizeRedrawsForTheNewSize)
{
    DoorProcess sysop;
    ASSERT_TRUE(sysop.start(attach_options(node)));
    ASSERT_TRUE(shows(sysop, prompt_text));
    struct Size {
        int rows, columns;
        int row;  // from 0
        std::string starts;
    };
    const Size sizes[] = {
        {24, 80, 22, "Jane Caller of Berlin"},
        {20, 70, 0, "VESK: the console needs 80x24, this terminal is 70x20"},
        {25, 80, 23, "Jane Caller of Berlin"},
    };
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        const size_t from = sysop.output().size();
        sysop.resize(size.rows, size.columns);
        std::string seen;
        EXPECT_TRUE(sysop.wait_for_output_that([&](const std::string& out) {
            TerminalScreen terminal(size.rows, size.columns);
            terminal.feed(out.substr(from));
            seen = terminal.text();
            return terminal.row_text(size.row).rfind(size.starts, 0) == 0;
        })) << seen;
    }
    sysop.send("\x1d");
    EXPECT_EQ(sysop.wait_exit(), 0);
    door.send("0\r");
    EXPECT_EQ(door.wait_exit(), 0);
}

TEST_F(Attach, ListShowsTheNodeAndItsCallerAndThePathAttaches)
{
    DoorProcess list;
    ASSERT_TRUE(list.start(attach_options(node, {"--list"})));
    EXPECT_EQ(list.wait_exit(), 0);
    EXPECT_NE(list.output().find("Jane Caller"), std::string::npos) << list.output();
    EXPECT_NE(list.output().find(socket_of(node)), std::string::npos) << list.output();
    // The socket's path names the node as well as its number.
    DoorProcess sysop;
    ASSERT_TRUE(sysop.start(attach_options(node, {socket_of(node)})));
    EXPECT_TRUE(shows(sysop, prompt_text));
    sysop.send("\x1d");
    EXPECT_EQ(sysop.wait_exit(), 0);
    door.send("0\r");
    EXPECT_EQ(door.wait_exit(), 0);
}

// Who may attach: the socket's mode keeps other users out, and the door
// checks each client's user as well (here with a mode opened up by hand);
// a user of the group DOOR_CONSOLE_GROUP names is let in.
TEST(AttachUsers, OnlyTheDoorsUserRootOrTheGroup)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    NodeDir node;
    make_remote_node(node, three_languages);
    node.give_to(nobody, other_group);  // so that other users reach the socket's directory
    DoorOptions options = remote_options(node);
    options.env.push_back("DOOR_CONSOLE_GROUP=" + std::to_string(other_group));
    // Named: a runtime directory of another user's is no default place.
    options.env.push_back("DOOR_CONSOLE_SOCKET=" + socket_of(node));
    DoorProcess door;
    ASSERT_TRUE(start_at_prompt(door, options));
    struct stat st {};
    ASSERT_EQ(lstat(socket_of(node).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(st.st_gid, gid_t(other_group));

    {
        SCOPED_TRACE("a user in the group");
        DoorOptions member = attach_options(node);
        member.run_as_uid = nobody;
        member.run_as_gid = other_group;
        DoorProcess client;
        ASSERT_TRUE(client.start(member));
        EXPECT_TRUE(shows(client, prompt_text));
        client.send("\x1d");
        EXPECT_EQ(client.wait_exit(), 0);
    }
    {
        SCOPED_TRACE("a user of neither the door nor the group");
        ASSERT_EQ(chmod(socket_of(node).c_str(), 0666), 0);
        DoorOptions stranger = attach_options(node);
        stranger.run_as_uid = stranger.run_as_gid = nobody;
        DoorProcess client;
        ASSERT_TRUE(client.start(stranger));
        EXPECT_EQ(client.wait_exit(), 1);
        EXPECT_NE(client.output().find("refused: this user may not attach"), std::string::npos) << client.output();
        EXPECT_EQ(client.output().find(prompt_text), std::string::npos);
    }
    door.send("0\r");
    EXPECT_EQ(door.wait_exit(), 0);
    EXPECT_FALSE(node.exists("vesk-node1.sock"));
}

TEST(AttachSocket, AStaleSocketOfAKilledDoorIsReplaced)
{
    NodeDir node;
    make_remote_node(node, three_languages);
    {
        DoorProcess killed;
        ASSERT_TRUE(start_at_prompt(killed, remote_options(node)));
        kill(killed.pid(), SIGKILL);
        EXPECT_EQ(killed.wait_exit(), 128 + SIGKILL);
    }
    ASSERT_TRUE(is_socket(socket_of(node)));  // left behind

    DoorProcess door;
    ASSERT_TRUE(start_at_prompt(door, remote_options(node)));
    DoorProcess sysop;
    ASSERT_TRUE(sysop.start(attach_options(node)));
    EXPECT_TRUE(shows(sysop, prompt_text));
    door.send("2\r");
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
    EXPECT_EQ(sysop.wait_exit(), 0);
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(2));
    EXPECT_FALSE(node.exists("vesk-node1.sock"));
}

TEST(AttachSocket, RemovedWhenTheCallerHangsUpOrTheDoorIsStopped)
{
    for (bool hang_up : {true, false}) {
        SCOPED_TRACE(hang_up ? "the caller hangs up" : "SIGTERM");
        NodeDir node;
        make_remote_node(node, three_languages);
        DoorProcess door;
        ASSERT_TRUE(start_at_prompt(door, remote_options(node)));
        DoorProcess sysop;
        ASSERT_TRUE(sysop.start(attach_options(node)));
        ASSERT_TRUE(shows(sysop, prompt_text));
        if (hang_up) door.close_terminal();
        else kill(door.pid(), SIGTERM);
        EXPECT_EQ(door.wait_exit(), 1);
        EXPECT_FALSE(node.exists("vesk-node1.sock"));
        EXPECT_EQ(sysop.wait_exit(), 0);
        EXPECT_NE(sysop.output().find("The door on node 1 has ended."), std::string::npos) << sysop.output();
    }
}

TEST(AttachSocket, SettingsNameThePathOrTurnItOff)
{
    struct Case {
        const char* setting;  // DOOR_CONSOLE_SOCKET, or null
        const char* path;     // relative to the node's root; null: none
    };
    const Case cases[] = {
        {nullptr, "vesk-node1.sock"},
        {"auto", "vesk-node1.sock"},
        {"console.sock", "NODE1/console.sock"},  // relative to the door's directory
        {"none", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "unset");
        NodeDir node;
        make_remote_node(node, three_languages);
        DoorOptions options = remote_options(node);
        if (c.setting) options.env.push_back(std::string("DOOR_CONSOLE_SOCKET=") + c.setting);
        DoorProcess door;
        ASSERT_TRUE(start_at_prompt(door, options));
        if (c.path) {
            struct stat st {};
            ASSERT_EQ(lstat(node.path(c.path).c_str(), &st), 0);
            EXPECT_TRUE(S_ISSOCK(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        EXPECT_FALSE(c.path && std::string(c.path) != "vesk-node1.sock" && node.exists("vesk-node1.sock"));
        EXPECT_TRUE(c.path || !node.exists("vesk-node1.sock"));
        door.send("0\r");
        EXPECT_EQ(door.wait_exit(), 0);
        if (c.path) {
            EXPECT_FALSE(node.exists(c.path));
        }
    }
}

TEST(AttachSocket, ASecondDoorOnTheNodeLeavesTheFirstOnesSocket)
{
    NodeDir node;
    make_remote_node(node, three_languages);
    DoorProcess first, second;
    ASSERT_TRUE(start_at_prompt(first, remote_options(node)));
    ASSERT_TRUE(start_at_prompt(second, remote_options(node)));
    second.send("0\r");
    EXPECT_EQ(second.wait_exit(), 0);
    DoorProcess sysop;
    ASSERT_TRUE(sysop.start(attach_options(node)));
    EXPECT_TRUE(shows(sysop, prompt_text));
    sysop.send("\x1d");
    EXPECT_EQ(sysop.wait_exit(), 0);
    first.send("0\r");
    EXPECT_EQ(first.wait_exit(), 0);
}

}  // namespace
