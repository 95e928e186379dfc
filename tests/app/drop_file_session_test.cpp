// The language door run by a DOOR.SYS in the node directory: the session it
// describes, and the drop file written back at the end; a DOOR.SYS that ends
// too early ends the door with the drop-file error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "tests/app/door_runs.h"

namespace {

// A caller on a socket the door inherits: the door's end (theirs) stays open
// across exec; ours is closed there, so the door sees the caller hang up.
class SocketCaller {
public:
    SocketCaller()
    {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0) {
            ours_ = pair[0];
            theirs_ = pair[1];
            fcntl(ours_, F_SETFD, FD_CLOEXEC);
        }
    }
    ~SocketCaller()
    {
        if (ours_ >= 0) close(ours_);
        close_theirs();
    }
    int theirs() const { return theirs_; }
    // Once the door runs, only it holds its end.
    void close_theirs()
    {
        if (theirs_ >= 0) close(theirs_);
        theirs_ = -1;
    }
    void send(const std::string& bytes) { (void)!write(ours_, bytes.data(), bytes.size()); }
    // Reads until the text has arrived or the deadline passes.
    bool wait_for(const std::string& text, int timeout_ms = 10000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (received_.find(text) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{ours_, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) continue;
            char buffer[4096];
            ssize_t n = read(ours_, buffer, sizeof buffer);
            if (n <= 0) return false;
            received_.append(buffer, size_t(n));
        }
        return true;
    }
    const std::string& received() const { return received_; }

private:
    int ours_ = -1;
    int theirs_ = -1;
    std::string received_;
};

void make_door_sys_node(const NodeDir& node, const std::string& drop_file)
{
    node.make_local_node(three_languages);
    node.set_config({std::string("BBSDir ") + NodeDir::dos_node});
    node.set_node_file("DOOR.SYS", drop_file);
}

TEST(DropFileSession, DoorSysRunsItsSessionAndIsWrittenBack)
{
    NodeDir node;
    make_door_sys_node(node, door_sys(52, "john doe"));
    DoorProcess door;
    ASSERT_TRUE(door.start(DoorOptions::for_node(node)));
    ASSERT_TRUE(door.wait_for_screen_text(prompt_text))
        << door.last_dump().text() << " output " << door.output();
    std::string row24 = door.last_dump().row_text(24), row25 = door.last_dump().row_text(25);
    EXPECT_EQ(row24.rfind("John Doe of Springfield, IL at 0 BPS", 0), 0u) << row24;
    EXPECT_NE(row25.find("Time: 45 mins"), std::string::npos) << row25;

    door.send("2\r");
    EXPECT_EQ(door.wait_exit(), 0);
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(2));
    // Nothing of the caller changed: the file comes back as the BBS wrote it,
    // but for the name, which the write-back upper-cases.
    EXPECT_EQ(node.read_file("NODE1/DOOR.SYS"), door_sys());
}

// A DOOR.SYS whose line 19 (minutes left) is the text given.
std::string door_sys_with_minutes(const std::string& minutes)
{
    std::string text = door_sys();
    size_t start = 0;
    for (int line = 1; line < 19; ++line) start = text.find("\r\n", start) + 2;
    return text.replace(start, text.find("\r\n", start) - start, minutes);
}

// Minutes above 32,767 are time left: the session runs as any other, and
// line 19 goes back as read less the minutes used.
TEST(DropFileSession, MinutesAbove16BitsAreTimeLeft)
{
    for (const char* minutes : {"65535", "99999"}) {
        SCOPED_TRACE(minutes);
        NodeDir node;
        make_door_sys_node(node, door_sys_with_minutes(minutes));
        DoorProcess door;
        ASSERT_TRUE(door.start(DoorOptions::for_node(node)));
        ASSERT_TRUE(door.wait_for_screen_text(prompt_text))
            << door.last_dump().text() << " output " << door.output();
        std::string row25 = door.last_dump().row_text(25);
        EXPECT_NE(row25.find(std::string("Time: ") + minutes + " mins"), std::string::npos) << row25;
        door.send("2\r");
        EXPECT_EQ(door.wait_exit(), 0) << door.output();
        EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(2));
        // Less than a minute used: the file comes back as the BBS wrote it.
        EXPECT_EQ(node.read_file("NODE1/DOOR.SYS"), door_sys_with_minutes(minutes));
    }
}

// With DoorDir set, the drop file found in the start directory goes back
// there, also when that directory lies outside drive C: or its path is
// longer than 255 characters; nothing is written in DoorDir.
TEST(DropFileSession, DoorDirWriteBackGoesToTheFileRead)
{
    for (bool outside_c : {true, false}) {
        SCOPED_TRACE(outside_c ? "outside C:" : "a path of more than 255 characters");
        NodeDir node, elsewhere;
        node.make_local_node(three_languages);
        const NodeDir& holder = outside_c ? elsewhere : node;
        std::string relative =
            outside_c ? "run" : std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c');
        std::string start = holder.path(relative);
        std::filesystem::create_directories(start);
        holder.write_file(relative + "/DOOR.SYS", door_sys(52, "john doe"));
        holder.write_file(relative + "/VESK.CFG",
                          std::string("BBSDir ") + NodeDir::dos_node + "\r\nDoorDir C:\\MAIN\r\n");
        DoorOptions options = DoorOptions::for_node(node);
        options.directory = start;
        DoorProcess door;
        ASSERT_TRUE(door.start(options));
        ASSERT_TRUE(door.wait_for_screen_text(prompt_text))
            << door.last_dump().text() << " output " << door.output();
        door.send("2\r");
        EXPECT_EQ(door.wait_exit(), 0) << door.output();
        EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(2));
        // The write-back upper-cases the name: the file was written.
        EXPECT_EQ(holder.read_file(relative + "/DOOR.SYS"), door_sys());
        EXPECT_FALSE(node.exists("MAIN/DOOR.SYS"));
        EXPECT_EQ(door.output().find("Unable to return"), std::string::npos) << door.output();
    }
}

TEST(DropFileSession, DoorSysOfThirtyLinesIsTheDropFileError)
{
    NodeDir node;
    make_door_sys_node(node, door_sys(30));
    DoorProcess door;
    ASSERT_TRUE(door.start(DoorOptions::for_node(node)));
    // The language door ends every fatal start-up error with status 1.
    EXPECT_EQ(door.wait_exit(), 1);
    EXPECT_NE(door.output().find("Critical Error [RavoDodoz]: Unable to read door information (drop) file."),
              std::string::npos)
        << door.output();
    EXPECT_EQ(node.read_file("NODE1/DOOR.SYS"), door_sys(30));
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), NodeDir::sample_doors_tmp());
}

// A DOOR.SYS as a Linux BBS writes it (LF line ends, an end-of-file mark),
// with a 44-character name and alias in upper case and an empty sysop line:
// a session that changes nothing of the caller gives it back byte for byte.
TEST(DropFileSession, DoorSysComesBackByteForByte)
{
    std::string drop_file = door_sys(52, "JOHN JACOB JINGLEHEIMER SCHMIDT OF SPRINGFLD");
    for (size_t at; (at = drop_file.find("\r\n")) != std::string::npos;) drop_file.replace(at, 2, "\n");
    for (const char* line : {"\nJane Smith\nJD\n"}) {
        size_t at = drop_file.find(line);
        ASSERT_NE(at, std::string::npos);
        drop_file.replace(at, std::strlen(line), "\n\nJOHN JACOB JINGLEHEIMER SCHMIDT OF SPRINGFLD\n");
    }
    drop_file += "\x1A";
    NodeDir node;
    make_door_sys_node(node, drop_file);
    DoorProcess door;
    ASSERT_TRUE(door.start(DoorOptions::for_node(node)));
    ASSERT_TRUE(door.wait_for_screen_text(prompt_text)) << door.last_dump().text();
    door.send("2\r");
    EXPECT_EQ(door.wait_exit(), 0);
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(2));
    EXPECT_EQ(node.read_file("NODE1/DOOR.SYS"), drop_file);
}

// A DOOR.SYS larger than any real one (a sparse file of 10 GB), or with a
// line longer than 64 KiB, is the drop-file error, at once; the file stays.
TEST(DropFileSession, OversizedDoorSysIsTheDropFileError)
{
    for (const bool sparse : {true, false}) {
        SCOPED_TRACE(sparse ? "10 GB" : "a line of 64 KiB and 1");
        NodeDir node;
        std::string drop_file = door_sys(52) + std::string(65537, 'x') + "\r\n";
        make_door_sys_node(node, drop_file);
        if (sparse) {
            ASSERT_EQ(truncate(node.path("NODE1/DOOR.SYS").c_str(), int64_t(10) << 30), 0);
        }
        DoorProcess door;
        ASSERT_TRUE(door.start(DoorOptions::for_node(node)));
        EXPECT_GE(door.wait_exit(), 0);
        EXPECT_NE(door.output().find("Critical Error [RavoDodoz]: Unable to read door information (drop) file."),
                  std::string::npos)
            << door.output();
        EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), NodeDir::sample_doors_tmp());
        if (!sparse) {
            EXPECT_EQ(node.read_file("NODE1/DOOR.SYS"), drop_file);
        }
    }
}

// A DOOR32.SYS of a telnet caller: its socket handle becomes the line, the
// caller chooses a language on it, and the file is not rewritten.
TEST(DropFileSession, Door32SysTelnetSocket)
{
    NodeDir node;
    SocketCaller caller;
    ASSERT_GE(caller.theirs(), 0);
    std::string door32 = "2\r\n" + std::to_string(caller.theirs()) +
                         "\r\n38400\r\nTest BBS 1.0\r\n42\r\nJohn Doe\r\nJohnny\r\n30\r\n45\r\n1\r\n1\r\n";
    node.make_local_node(three_languages);
    node.set_config({std::string("BBSDir ") + NodeDir::dos_node});
    node.set_node_file("DOOR32.SYS", door32);
    DoorProcess door;
    ASSERT_TRUE(door.start(DoorOptions::for_node(node)));
    caller.close_theirs();
    ASSERT_TRUE(caller.wait_for(prompt_text)) << caller.received();
    EXPECT_NE(caller.received().find("Deutsch"), std::string::npos);
    caller.send("2\r\n");
    EXPECT_TRUE(caller.wait_for("Changing to Language")) << caller.received();
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(2));
    EXPECT_EQ(node.read_file("NODE1/DOOR32.SYS"), door32);
}

// LockedBPS 0 locks nothing: a remote caller on a socket gets the menu.
TEST(DropFileSession, LockedBpsZeroStaysRemote)
{
    NodeDir node;
    SocketCaller caller;
    ASSERT_GE(caller.theirs(), 0);
    make_remote_node(node, three_languages);
    node.set_config({std::string("BBSDir ") + NodeDir::dos_node, "LockedBPS 0"});
    DoorOptions options = DoorOptions::for_node(node);
    options.env.push_back("DOOR_LINE=telnet:" + std::to_string(caller.theirs()));
    DoorProcess door;
    ASSERT_TRUE(door.start(options));
    caller.close_theirs();
    ASSERT_TRUE(caller.wait_for(prompt_text)) << caller.received();
    caller.send("0\r\n");
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
}

// A write-back that fails for want of room (a file-size limit the door
// inherits, smaller than DOOR.SYS) keeps the BBS's DOOR.SYS byte for byte
// and says so on standard error.
TEST(DropFileSession, FailedWriteBackIsSaidAndKeepsTheFile)
{
    NodeDir node;
    std::string drop_file = door_sys(52, "john doe", "COM1:", "19200");
    make_door_sys_node(node, drop_file);
    DoorProcess door;
    // The door inherits the limit and the ignored signal; the test keeps
    // neither.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small{300, saved.rlim_max};
    void (*saved_signal)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    bool started = door.start(remote_options(node));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, saved_signal);
    ASSERT_TRUE(started);
    ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
    door.send("2\r");
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(2));
    EXPECT_NE(door.output().find("Unable to write back C:\\NODE1\\DOOR.SYS ("), std::string::npos) << door.output();
    EXPECT_NE(door.output().find("the old file is kept"), std::string::npos);
    EXPECT_EQ(node.read_file("NODE1/DOOR.SYS"), drop_file);
    for (const auto& entry : std::filesystem::directory_iterator(node.node()))
        EXPECT_NE(entry.path().filename().string().rfind(".DOOR.SYS", 0), 0u) << "a temporary file is left";
}

}  // namespace
