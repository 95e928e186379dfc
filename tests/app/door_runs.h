// Helpers of the language door's whole-program tests: a local session whose
// local screen the test reads, and a remote session whose caller's bytes
// arrive on the pseudo-terminal (no console then), so that the door's texts
// can be compared byte for byte.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/node_dir.h"

inline const std::vector<std::string> three_languages = {"English", "Deutsch", "Francais"};

// How the door drives the caller's line in a remote session: through the
// host's FOSSIL driver, or the UART of the model PC (NoFossil).
enum class PortWay { fossil, uart };
inline const char* port_way_name(PortWay way) { return way == PortWay::fossil ? "Fossil" : "Uart"; }

// A DORINFO1.DEF of a caller on COM1 at 38400 BPS with ANSI, and a VESK.CFG
// that points the door at the node directory (and drives the port the way
// given).
inline void make_remote_node(const NodeDir& node, const std::vector<std::string>& languages,
                             PortWay way = PortWay::fossil)
{
    node.make_local_node(languages);
    std::vector<std::string> config = {std::string("BBSDir ") + NodeDir::dos_node};
    if (way == PortWay::uart) config.push_back("NoFossil");
    node.set_config(config);
    node.set_node_file("DORINFO1.DEF",
                       "VESK TEST BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
                       "JANE\r\nCALLER\r\nBERLIN\r\n1\r\n100\r\n45\r\n");
}

inline DoorOptions remote_options(const NodeDir& node)
{
    DoorOptions options = DoorOptions::for_node(node);
    options.screen_dump.clear();
    options.env.push_back("DOOR_LINE=stdio");
    return options;
}

// The record after a save of language n into NodeDir::sample_doors_tmp().
inline std::string sample_doors_tmp_with(int language)
{
    std::string record = NodeDir::sample_doors_tmp();
    record[10] = static_cast<char>(language & 0xFF);
    record[11] = static_cast<char>((language >> 8) & 0xFF);
    record[33] = 0x07;  // flag bits 0 to 10 kept, 11 to 79 cleared
    for (int i = 34; i < 42; ++i) record[i] = 0;
    return record;
}

inline const std::string prompt_text = "Enter language Number or Enter to exit.   ";

// Runs the door with the options given, chooses language 1 at the prompt and
// checks that it ends with errorlevel 0 having saved the choice in DOORS.TMP.
inline void expect_first_language_saved(const NodeDir& node, const DoorOptions& options)
{
    DoorProcess door;
    ASSERT_TRUE(door.start(options));
    ASSERT_TRUE(door.wait_for_screen_text(prompt_text)) << door.last_dump().text();
    door.send("1\r");
    EXPECT_EQ(door.wait_exit(), 0);
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(1));
}

// A DOOR.SYS of 52 lines (or the first count) for John Doe with 45 minutes
// left; local (COM0:) unless a port and speed are given.
inline std::string door_sys(size_t count = 52, const char* name = "JOHN DOE",
                            const char* port = "COM0:", const char* speed = "0")
{
    const char* lines[] = {
        port, "0", "8", "1", speed, "Y", "Y", "Y", "Y", name, "Springfield, IL",
        "555-123-4567", "555-765-4321", "SECRET", "30", "120", "01/15/26", "2700", "45", "GR",
        "24", "N", "ABCDEFG", "1", "12/31/99", "42", "Z", "10", "20", "100", "9999", "05/05/70",
        "C:\\BBS\\MSGS", "C:\\BBS\\FILES", "Jane Smith", "JD", "00:30", "Y", "N", "Y", "7", "0",
        "01/15/26", "10:15", "09:00", "32768", "5", "300", "400", "A comment about John", "0",
        "77"};
    std::string text;
    for (size_t i = 0; i < count && i < std::size(lines); ++i) text += std::string(lines[i]) + "\r\n";
    return text;
}

// The caller's end of a line that is not the door's terminal.
struct CallerEnd {
    int fd = -1;
    int device = -1;  // a pseudo-terminal's own end, held so the line stays up
    std::string got;

    ~CallerEnd() { hang_up(); }
    void hang_up()
    {
        for (int* end : {&fd, &device}) {
            if (*end >= 0) close(*end);
            *end = -1;
        }
    }
    // Reads until the text shows (or, for an empty text, until the end);
    // false at the deadline.
    bool read_until(DoorProcess& door, const std::string& text, int timeout_ms = 10000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (text.empty() || got.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            // The door's own terminal never fills; once the door has ended,
            // what others still hold of the line may yet write or close it.
            pollfd p{fd, POLLIN, 0};
            if (door.running() ? !door.wait_readable(fd, int(left.count())) : poll(&p, 1, int(left.count())) <= 0)
                continue;
            char buffer[4096];
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) return text.empty();
            got.append(buffer, size_t(n));
        }
        return true;
    }
    void send(const std::string& bytes) const
    {
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
};

// A socket pair for a telnet caller: the caller's end (close-on-exec, so the
// door holds only its own) in caller.fd, the door's in door_end; false when
// no pair could be made.
inline bool telnet_pair(CallerEnd& caller, int& door_end)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return false;
    caller.fd = ends[0];
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    door_end = ends[1];
    return true;
}
