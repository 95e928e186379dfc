// The two ways of driving the port, as whole programs: ANSI, AVATAR and
// plain callers over standard input and output, a telnet socket and a
// pseudo-terminal device get the same bytes through the FOSSIL way and the
// UART way (NoFossil); a caller who hangs up ends either way with
// errorlevel 1 and the drop file written back; a port with no UART behind
// it is the fatal open error.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/app/door_runs.h"

namespace {

enum class Transport { stdio, telnet, socket, device };
enum class Terminal { ansi, avatar, plain };

// The door's options with the line of the transport; the caller's end of
// a socket or device is left in the CallerEnd. Holds the door's end of a
// socket until the door has started.
struct LineSetUp {
    int door_end = -1;
};

DoorOptions line_options(const NodeDir& node, Transport transport, CallerEnd& caller, LineSetUp& setup)
{
    DoorOptions options = remote_options(node);
    if (transport == Transport::stdio) return options;
    options.env.pop_back();  // DOOR_LINE=stdio
    if (transport == Transport::device) {
        int master = -1, slave = -1;
        char name[128] = {};
        EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        fcntl(master, F_SETFD, FD_CLOEXEC);  // the door must not hold the caller's end
        fcntl(slave, F_SETFD, FD_CLOEXEC);
        caller.fd = master;
        caller.device = slave;
        options.env.push_back(std::string("DOOR_LINE=") + name);
        return options;
    }
    int pair[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    caller.fd = pair[1];
    fcntl(pair[1], F_SETFD, FD_CLOEXEC);
    setup.door_end = pair[0];
    options.env.push_back((transport == Transport::telnet ? "DOOR_LINE=telnet:" : "DOOR_LINE=fd:") +
                          std::to_string(pair[0]));
    return options;
}

void set_terminal(const NodeDir& node, Terminal terminal, PortWay way)
{
    std::vector<std::string> config = {std::string("BBSDir ") + NodeDir::dos_node};
    if (way == PortWay::uart) config.push_back("NoFossil");
    if (terminal == Terminal::avatar) {
        node.remove("NODE1/DORINFO1.DEF");
        for (const char* line : {"CustomFileName CUSTOM.DAT", "CustomFileLine ComPort",
                                 "CustomFileLine ModemBPS", "CustomFileLine UserName",
                                 "CustomFileLine MinutesLeft", "CustomFileLine ANSI",
                                 "CustomFileLine AVATAR"})
            config.push_back(line);
        node.set_node_file("CUSTOM.DAT", "1\r\n38400\r\nJane Caller\r\n45\r\n1\r\n1\r\n");
    }
    node.set_config(config);
    if (terminal == Terminal::plain)
        node.set_node_file("DORINFO1.DEF",
                           "VESK TEST BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
                           "JANE\r\nCALLER\r\nBERLIN\r\n0\r\n100\r\n45\r\n");
}

struct Case {
    const char* name;
    Transport transport;
    Terminal terminal;
};

const Case cases[] = {
    {"AnsiOverStdio", Transport::stdio, Terminal::ansi},
    {"AvatarOverStdio", Transport::stdio, Terminal::avatar},
    {"PlainOverStdio", Transport::stdio, Terminal::plain},
    {"AnsiOverTelnet", Transport::telnet, Terminal::ansi},
    {"AvatarOverTelnet", Transport::telnet, Terminal::avatar},
    {"AnsiOnAPseudoTerminalDevice", Transport::device, Terminal::ansi},
};

// One whole session: the prompt, language 2, the end; the caller's bytes.
std::string caller_bytes(const Case& c, PortWay way)
{
    NodeDir node;
    make_remote_node(node, three_languages);
    set_terminal(node, c.terminal, way);
    CallerEnd caller;
    LineSetUp setup;
    DoorOptions options = line_options(node, c.transport, caller, setup);
    DoorProcess door;
    EXPECT_TRUE(door.start(options));
    if (setup.door_end >= 0) close(setup.door_end);
    std::string bytes;
    if (c.transport == Transport::stdio) {
        EXPECT_TRUE(door.wait_for_output(prompt_text)) << door.output();
        door.send("2\r");
        EXPECT_EQ(door.wait_exit(), 0) << door.output();
        bytes = door.output();
    } else {
        EXPECT_TRUE(caller.read_until(door, prompt_text)) << caller.got;
        caller.send("2\r");
        EXPECT_TRUE(caller.read_until(door, "Returning to the BBS\r\n")) << caller.got;
        EXPECT_EQ(door.wait_exit(), 0) << caller.got;
        caller.read_until(door, "", 200);
        bytes = caller.got;
    }
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(2));
    return bytes;
}

class PortWays : public testing::TestWithParam<Case> {};

TEST_P(PortWays, GiveTheCallerTheSameBytes)
{
    const std::string fossil = caller_bytes(GetParam(), PortWay::fossil);
    const std::string uart = caller_bytes(GetParam(), PortWay::uart);
    EXPECT_NE(fossil.find("Returning to the BBS"), std::string::npos) << fossil;
    EXPECT_EQ(fossil, uart);
}

INSTANTIATE_TEST_SUITE_P(Door, PortWays, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A remote DOOR.SYS for "jane caller" on COM1, which the write-back
// returns with the name in capitals.
std::string remote_door_sys()
{
    const char* lines[] = {
        "COM1:", "38400", "8", "1", "N", "Y", "Y", "Y", "Y", "jane caller", "Berlin",
        "555-123-4567", "555-765-4321", "SECRET", "30", "120", "01/15/26", "2700", "45", "GR",
        "24", "N", "ABCDEFG", "1", "12/31/99", "42", "Z", "10", "20", "100", "9999", "05/05/70",
        "C:\\BBS\\MSGS", "C:\\BBS\\FILES", "Jane Smith", "JD", "00:30", "Y", "N", "Y", "7", "0",
        "01/15/26", "10:15", "09:00", "32768", "5", "300", "400", "A comment", "0", "77"};
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

class HangUp : public testing::TestWithParam<std::tuple<Transport, PortWay>> {};

TEST_P(HangUp, EndsWithErrorlevelOneAndTheDropFileWrittenBack)
{
    const auto [transport, way] = GetParam();
    NodeDir node;
    node.make_local_node(three_languages);
    std::vector<std::string> config = {std::string("BBSDir ") + NodeDir::dos_node};
    if (way == PortWay::uart) config.push_back("NoFossil");
    node.set_config(config);
    node.set_node_file("DOOR.SYS", remote_door_sys());
    CallerEnd caller;
    LineSetUp setup;
    DoorProcess door;
    ASSERT_TRUE(door.start(line_options(node, transport, caller, setup)));
    if (setup.door_end >= 0) close(setup.door_end);
    ASSERT_TRUE(caller.read_until(door, prompt_text)) << caller.got << door.output();
    caller.hang_up();
    EXPECT_EQ(door.wait_exit(), 1) << caller.got;
    EXPECT_NE(node.read_file("NODE1/DOOR.SYS").find("JANE CALLER\r\n"), std::string::npos);
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), NodeDir::sample_doors_tmp());
}

INSTANTIATE_TEST_SUITE_P(Door, HangUp,
                         testing::Combine(testing::Values(Transport::socket, Transport::device),
                                          testing::Values(PortWay::fossil, PortWay::uart)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Transport::socket ? "Socket"
                                                                                              : "Device") +
                                    port_way_name(std::get<1>(info.param));
                         });

// A port the door cannot drive is a fatal start-up error: status 1.
TEST(PortWays, APortThatCannotBeDrivenIsTheFatalError)
{
    struct Case {
        const char* setting;
        const char* message;
    } cases[] = {
        {"PortAddress 2E8", "Critical Error [RavoDodoz]: No UART at specified port address."},
        {"SerialPort 3", "Critical Error [RavoDodoz]: Serial port address unknown."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        NodeDir node;
        make_remote_node(node, three_languages);
        node.set_config({std::string("BBSDir ") + NodeDir::dos_node, "NoFossil", c.setting});
        DoorProcess door;
        ASSERT_TRUE(door.start(remote_options(node)));
        EXPECT_EQ(door.wait_exit(), 1);
        EXPECT_NE(door.output().find(c.message), std::string::npos) << door.output();
        EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), NodeDir::sample_doors_tmp());
    }
}

}  // namespace
