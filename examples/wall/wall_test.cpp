// Tests of WALL through the runtime's testing kit, as a door author writes
// them: each runs the door on a pseudo-terminal for a caller of a node in a
// temporary directory. The door is the WALL built beside this test, or the
// program named by WALL_DOOR (the C version, say).
//
//   cmake -S examples/wall -B build-wall -DWALL_TESTS=ON -DCMAKE_PREFIX_PATH=...
//   cmake --build build-wall && build-wall/wall_test
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <vesk/testing.h>

namespace {

std::string wall_door()
{
    const char* named = std::getenv("WALL_DOOR");
    return named && *named ? named : WALL_PROGRAM;
}

class WallDoorTest : public DoorTest {
protected:
    void SetUp() override { caller_node("WALL.CFG"); }
    // Starts a WALL and waits for its menu.
    void start_wall(DoorProcess& process)
    {
        ASSERT_TRUE(process.start(caller_options(wall_door())));
        ASSERT_TRUE(process.wait_for_output("uit: ")) << process.output();
    }
    // Writes a line from the menu, up to the door's answer.
    void write_line(DoorProcess& process, const std::string& text)
    {
        process.forget_output();
        process.send("w");
        ASSERT_TRUE(process.wait_for_output("Your line: ")) << process.output();
        process.send(text + "\r");
    }
};

// The caller's line is stored and shown as typed: an @ and backtick words
// are the caller's text, not colour codes.
TEST_F(WallDoorTest, CallersLineIsAppendedAndShownAsTyped)
{
    node.set_node_file("WALL.TXT", "EARLIER CALLER: first!\r\n");
    const std::string typed = "joe@example.com says `red` hi";
    start_wall(door);
    write_line(door, typed);
    ASSERT_TRUE(door.wait_for_output("Written on the wall.")) << door.output();
    // A key typed before the menu's prompt could fall into the menu's
    // display file, where keys not in the menu are lost.
    ASSERT_TRUE(door.wait_for_output("uit: ")) << door.output();
    door.forget_output();
    door.send("r");
    ASSERT_TRUE(door.wait_for_output(typed + "\r\n")) << door.output();
    for (const std::string& shown : {std::string("EARLIER CALLER\x1b[0;37;40m: first!"),
                                     "Jane Caller\x1b[0;37;40m: " + typed})
        EXPECT_NE(door.output().find(shown), std::string::npos) << shown << door.output();
    door.send("q");
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
    EXPECT_EQ(node.read_file("NODE1/WALL.TXT"),
              "EARLIER CALLER: first!\r\nJane Caller: " + typed + "\r\n");
}

// Another process holds a lock over the wall: the line waits for it and is
// written once it is given back.
TEST_F(WallDoorTest, LineWaitsForTheLockOfAnotherProcess)
{
    const std::string earlier = "EARLIER CALLER: first!\r\n";
    node.set_node_file("WALL.TXT", earlier);
    // Close-on-exec: the door must not inherit the lock's open file.
    int holder = ::open(node.path("NODE1/WALL.TXT").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = static_cast<off_t>(earlier.size());
    ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &lock), 0);

    start_wall(door);
    write_line(door, "held back");
    // An append without the lock would be written at once; with it the door
    // keeps trying while the lock is held.
    EXPECT_FALSE(door.wait_for_output("Written on the wall.", 1500)) << door.output();
    EXPECT_EQ(node.read_file("NODE1/WALL.TXT"), earlier);
    ::close(holder);
    ASSERT_TRUE(door.wait_for_output("Written on the wall.")) << door.output();
    EXPECT_EQ(node.read_file("NODE1/WALL.TXT"), earlier + "Jane Caller: held back\r\n");
    ASSERT_TRUE(door.wait_for_output("uit: ")) << door.output();
    door.send("q");
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
}

TEST_F(WallDoorTest, EightNodesAtOnceLoseNoLine)
{
    constexpr int doors = 8, lines_each = 5;
    std::vector<std::unique_ptr<DoorProcess>> running;
    for (int i = 0; i < doors; ++i) {
        running.push_back(std::make_unique<DoorProcess>());
        ASSERT_TRUE(running.back()->start(caller_options(wall_door())));
    }
    // Each round every door writes one line; what a wait has seen is dropped,
    // so that the next wait looks at new output.
    for (int line = 0; line < lines_each; ++line) {
        for (auto& process : running) {
            ASSERT_TRUE(process->wait_for_output("uit: ")) << process->output();
            process->forget_output();
            process->send("w");
        }
        for (int i = 0; i < doors; ++i) {
            ASSERT_TRUE(running[i]->wait_for_output("Your line: ")) << running[i]->output();
            running[i]->forget_output();
            running[i]->send("node " + std::to_string(i) + " line " + std::to_string(line) + "\r");
        }
        for (auto& process : running)
            ASSERT_TRUE(process->wait_for_output("Written on the wall.")) << process->output();
    }
    for (auto& process : running) ASSERT_TRUE(process->wait_for_output("uit: "));
    for (auto& process : running) process->send("q");
    for (auto& process : running) EXPECT_EQ(process->wait_exit(), 0) << process->output();

    std::istringstream wall(node.read_file("NODE1/WALL.TXT"));
    std::set<std::string> seen;
    std::string text;
    int count = 0;
    while (std::getline(wall, text)) {
        ++count;
        const size_t colon = text.find(": ");
        ASSERT_NE(colon, std::string::npos) << text;
        seen.insert(text.substr(colon + 2));
    }
    EXPECT_EQ(count, doors * lines_each);
    for (int i = 0; i < doors; ++i)
        for (int l = 0; l < lines_each; ++l)
            EXPECT_EQ(seen.count("node " + std::to_string(i) + " line " + std::to_string(l) + "\r"),
                      1u);
}

}  // namespace
