// The drop file written back on a multi-user host: its ACL kept, a node
// directory the door may not write, a read-only DOOR.SYS, and a door killed
// or signalled twice during the write-back, which never leaves a torn file
// or a temporary file with the caller's password behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <random>

#include "tests/app/door_runs.h"
#include "tests/support/access_rights.h"

namespace {

constexpr int nobody = 65534;

// A node whose DOOR.SYS names the caller in lower case, so that the
// write-back changes it (the name goes back upper-cased); more lines after
// the last known ones make the write take a while.
std::string old_door_sys(size_t extra_lines = 0)
{
    std::string text = door_sys(52, "john doe");
    for (size_t i = 0; i < extra_lines; ++i) text += std::string(1000, char('a' + i % 26)) + "\r\n";
    return text;
}
std::string new_door_sys(size_t extra_lines = 0)
{
    std::string text = door_sys(52, "JOHN DOE");
    for (size_t i = 0; i < extra_lines; ++i) text += std::string(1000, char('a' + i % 26)) + "\r\n";
    return text;
}

void make_node(const NodeDir& node, const std::string& drop_file)
{
    node.make_local_node(three_languages);
    node.set_config({std::string("BBSDir ") + NodeDir::dos_node});
    node.set_node_file("DOOR.SYS", drop_file);
}

std::string read_text(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "";
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

// The temporary files of DOOR.SYS in the node directory.
std::vector<std::string> temporary_files(const NodeDir& node)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(node.node())) {
        std::string name = entry.path().filename();
        if (name.rfind(".DOOR.SYS.", 0) == 0) names.push_back(name);
    }
    return names;
}

// Runs a session to its end: language 2 at the prompt.
int run_session(DoorProcess& door, const DoorOptions& options)
{
    if (!door.start(options)) return -2;
    if (!door.wait_for_screen_text(prompt_text)) return -3;
    door.send("2\r");
    return door.wait_exit();
}

TEST(WriteBack, AclAndModeKept)
{
    NodeDir node;
    make_node(node, old_door_sys());
    std::string path = node.path("NODE1/DOOR.SYS");
    chmod(path.c_str(), 0600);
    acl_t acl = acl_from_text("u::rw-,u:nobody:rw-,g::---,m::rw-,o::---");
    ASSERT_EQ(acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl), 0);
    acl_free(acl);
    std::string before = acl_text(path);
    DoorProcess door;
    EXPECT_EQ(run_session(door, DoorOptions::for_node(node)), 0);
    EXPECT_EQ(node.read_file("NODE1/DOOR.SYS"), new_door_sys());
    EXPECT_EQ(acl_text(path), before);
    struct stat st{};
    stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0660u);  // the group bits show the ACL's mask
}

// The node directory is root's (0755) and the door runs as another user
// who owns DOOR.SYS: the file is rewritten in place, and the door says so.
TEST(WriteBack, InPlaceWhereTheNodeDirectoryMayNotBeWritten)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the door as an unprivileged user";
    // A caller on the line: the console of a door run as another user is
    // not its terminal.
    NodeDir node;
    std::string old_file = door_sys(52, "john doe", "COM1:", "19200");
    make_node(node, old_file);
    node.give_to(nobody, nobody);
    ASSERT_EQ(chown(node.node().c_str(), 0, 0), 0);
    chmod(node.node().c_str(), 0755);
    chmod(node.path("NODE1/DOOR.SYS").c_str(), 0600);
    struct stat before{};
    stat(node.path("NODE1/DOOR.SYS").c_str(), &before);
    DoorOptions options = remote_options(node);
    options.run_as_uid = options.run_as_gid = nobody;
    options.stderr_path = node.path("stderr.txt");
    DoorProcess door;
    ASSERT_TRUE(door.start(options));
    ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
    door.send("2\r");
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
    EXPECT_EQ(node.read_file("NODE1/DOOR.SYS"), door_sys(52, "JOHN DOE", "COM1:", "19200"));
    struct stat after{};
    stat(node.path("NODE1/DOOR.SYS").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, uid_t(nobody));
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(read_text(options.stderr_path),
              "Wrote back C:\\NODE1\\DOOR.SYS in place (no temporary file beside it: Permission denied)\n");
}

// A DOOR.SYS read-only for everyone stays as the BBS wrote it, even for a
// door run as root, and the door says why.
TEST(WriteBack, ReadOnlyDoorSysStays)
{
    NodeDir node;
    make_node(node, old_door_sys());
    chmod(node.path("NODE1/DOOR.SYS").c_str(), 0444);
    DoorOptions options = DoorOptions::for_node(node);
    options.stderr_path = node.path("stderr.txt");
    DoorProcess door;
    EXPECT_EQ(run_session(door, options), 0);
    EXPECT_EQ(node.read_file("NODE1/DOOR.SYS"), old_door_sys());
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(2));
    EXPECT_EQ(read_text(options.stderr_path),
              "Unable to write back C:\\NODE1\\DOOR.SYS (it is read-only); the old file is kept\n");
    EXPECT_TRUE(temporary_files(node).empty());
}

// Events in the node directory that concern DOOR.SYS's temporary files.
class TemporaryFileWatch {
public:
    explicit TemporaryFileWatch(const NodeDir& node)
    {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) inotify_add_watch(fd_, node.node().c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE);
    }
    ~TemporaryFileWatch()
    {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Waits until the count-th event on a temporary file, or the door's
    // end; true at the event. The door's terminal is read meanwhile.
    bool wait_for(DoorProcess& door, int count, int timeout_ms = 10000)
    {
        while (seen_ < count) {
            if (!door.wait_readable(fd_, timeout_ms)) return false;
            alignas(inotify_event) char buffer[4096];
            ssize_t n = read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                auto* event = reinterpret_cast<inotify_event*>(buffer + at);
                if (event->len && std::string(event->name).rfind(".DOOR.SYS.", 0) == 0) ++seen_;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return true;
    }

private:
    int fd_ = -1;
    int seen_ = 0;
};

// Starts a session on the node and waits for its prompt, the watch ready.
bool start_at_prompt(DoorProcess& door, const NodeDir& node, const TemporaryFileWatch& watch)
{
    return watch.ok() && door.start(DoorOptions::for_node(node)) && door.wait_for_screen_text(prompt_text);
}

// Killed at random moments of its write-back (the temporary file's creation,
// its writes, its close), 100 times: the drop file is always whole, old or
// new, and one more session removes the temporary files the kills left
// once they are older than a minute.
TEST(WriteBack, KilledDuringTheWriteBackLeavesAWholeFile)
{
    constexpr size_t extra = 300;  // about 300 KB to write
    NodeDir node;
    make_node(node, old_door_sys(extra));
    std::mt19937 random(18);
    int torn = 0, during = 0;
    for (int round = 0; round < 100; ++round) {
        node.set_node_file("DOOR.SYS", old_door_sys(extra));
        TemporaryFileWatch watch(node);
        DoorProcess door;
        ASSERT_TRUE(start_at_prompt(door, node, watch));
        door.send("2\r");
        if (watch.wait_for(door, int(random() % 4) + 1)) {
            kill(door.pid(), SIGKILL);
            ++during;
        }
        door.wait_exit();
        std::string now = node.read_file("NODE1/DOOR.SYS");
        if (now != old_door_sys(extra) && now != new_door_sys(extra)) ++torn;
    }
    EXPECT_EQ(torn, 0);
    EXPECT_GT(during, 50);
    std::printf("%d of 100 kills during the write-back; %zu temporary files left\n", during,
                temporary_files(node).size());

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    timespec two_minutes_ago[2] = {{now.tv_sec - 120, 0}, {now.tv_sec - 120, 0}};
    for (const std::string& name : temporary_files(node))
        utimensat(AT_FDCWD, node.path("NODE1/" + name).c_str(), two_minutes_ago, 0);
    node.set_node_file("DOOR.SYS", old_door_sys(extra));
    DoorProcess door;
    EXPECT_EQ(run_session(door, DoorOptions::for_node(node)), 0);
    EXPECT_EQ(node.read_file("NODE1/DOOR.SYS"), new_door_sys(extra));
    EXPECT_TRUE(temporary_files(node).empty());
}

// A second SIGTERM a moment after the first, as the write-back begins: the
// write-back finishes, whole, and leaves no temporary file.
TEST(WriteBack, SecondSigtermLetsTheWriteBackFinish)
{
    constexpr size_t extra = 300;
    NodeDir node;
    make_node(node, old_door_sys(extra));
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        node.set_node_file("DOOR.SYS", old_door_sys(extra));
        TemporaryFileWatch watch(node);
        DoorProcess door;
        ASSERT_TRUE(start_at_prompt(door, node, watch));
        kill(door.pid(), SIGTERM);
        ASSERT_TRUE(watch.wait_for(door, 1));
        kill(door.pid(), SIGTERM);
        int status = door.wait_exit();
        EXPECT_TRUE(status == 1 || status == 128 + SIGTERM) << status;
        EXPECT_EQ(node.read_file("NODE1/DOOR.SYS"), new_door_sys(extra));
        EXPECT_TRUE(temporary_files(node).empty());
    }
}

}  // namespace
