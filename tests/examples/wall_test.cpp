// The door runtime as a package: installed into a temporary prefix, the
// example door WALL is built against it out of tree, once with
// find_package(Vesk) and once with pkg-config, its C version with gcc as C11
// through the C header, and the language door's own sources are built
// against the installed headers alone. Then WALL runs in whole-program
// sessions, alone, on eight nodes at once and against another process that
// holds the wall's lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/node_dir.h"
#include "tests/support/numbered_lines.h"

namespace {

const std::string source_dir = VESK_SOURCE_DIR;
const std::string build_dir = VESK_BUILD_DIR;

// Runs a shell command with its output in the log; true when it succeeds.
bool run(const std::string& command, const std::string& log)
{
    std::string line = "(" + command + ") >>'" + log + "' 2>&1";
    return std::system(line.c_str()) == 0;
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One installed prefix and the programs built against it, shared by the tests.
class WallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        work_ = new NodeDir();  // a scratch directory that cleans itself
        const std::string top = work_->root();
        prefix_ = top + "/prefix";
        log_ = top + "/build.log";
        const std::string cxx = VESK_CXX_COMPILER;
        const std::string flags = VESK_TEST_CXX_FLAGS;
        const std::string pc = "PKG_CONFIG_PATH='" + prefix_ + "/lib/pkgconfig' pkg-config";

        installed_ = run("cmake --install '" + build_dir + "' --prefix '" + prefix_ + "'", log_);
        if (!installed_) return;
        cmake_built_ = run("cmake -S '" + source_dir + "/examples/wall' -B '" + top +
                               "/wall-cmake' -DCMAKE_CXX_COMPILER='" + cxx +
                               "' -DCMAKE_CXX_FLAGS='" + flags + "' -DCMAKE_PREFIX_PATH='" +
                               prefix_ + "' && cmake --build '" + top + "/wall-cmake'",
                           log_);
        pc_built_ = run("'" + cxx + "' -std=c++20 " + flags + " '" + source_dir +
                            "/examples/wall/wall.cpp' -o '" + top + "/wall-pc' $(" + pc +
                            " --cflags vesk) $(" + pc + " --libs --static vesk)",
                        log_);
        // The minimal door of the reference for door authors, as printed there.
        hello_built_ = run("sed -n '/^```cpp$/,/^```$/p' '" + source_dir +
                               "/docs/door-authors.md' | sed '1d;$d' > '" + top +
                               "/hello.cpp' && '" + cxx + "' -std=c++20 " + flags + " '" + top +
                               "/hello.cpp' -o '" + top + "/hello' $(" + pc + " --cflags vesk) $(" +
                               pc + " --libs --static vesk)",
                           log_);
        // WALL in C: with CMake, and with gcc as strict C11 through pkg-config
        // (linked by the C++ compiler, which brings the C++ libraries).
        const std::string c_flags = "-std=c11 -Wall -Wextra -pedantic -Werror " + flags;
        c_built_ = run("cmake -S '" + source_dir + "/examples/wall_c' -B '" + top +
                           "/wall-c' -DCMAKE_CXX_COMPILER='" + cxx + "' -DCMAKE_C_FLAGS='" +
                           flags + " -Werror' -DCMAKE_CXX_FLAGS='" + flags +
                           "' -DCMAKE_PREFIX_PATH='" + prefix_ + "' && cmake --build '" + top +
                           "/wall-c'",
                       log_) &&
                   run("gcc " + c_flags + " -c '" + source_dir + "/examples/wall_c/wall.c' -o '" +
                           top + "/wall_c.o' $(" + pc + " --cflags vesk) && '" + cxx + "' " +
                           flags + " '" + top + "/wall_c.o' -o '" + top + "/wall-c-pc' $(" + pc +
                           " --libs --static vesk)",
                       log_);
        // The C header beside every C++ header: one declaration of each name.
        both_headers_ = run("printf '#include <vesk/vesk.h>\\n#include <vesk/bbsdata.h>\\n"
                            "#include <vesk/vesk_c.h>\\nint main() { return 0; }\\n' > '" +
                                top + "/both.cpp' && '" + cxx + "' -std=c++20 -Wall -Wextra " +
                                "-pedantic -Werror -c '" + top + "/both.cpp' -o '" + top +
                                "/both.o' $(" + pc + " --cflags vesk)",
                            log_);
        // The language door from a copy of app/ alone: nothing of the tree
        // but what was installed can be reached.
        app_built_ = run("mkdir -p '" + top + "/lang/app' && cp '" + source_dir + "'/app/*.cpp '" +
                             source_dir + "'/app/*.h '" + top + "/lang/app/' && '" + cxx +
                             "' -std=c++20 " + flags + " -I '" + top + "/lang' '" + top +
                             "'/lang/app/*.cpp -o '" + top + "/lang/vesk' $(" + pc +
                             " --cflags vesk) $(" + pc + " --libs --static vesk)",
                         log_);
    }
    static void TearDownTestSuite()
    {
        delete work_;
        work_ = nullptr;
    }
    static std::string wall_program() { return work_->root() + "/wall-cmake/wall"; }
    static std::string log() { return read_text(log_); }

    // A node for WALL with a caller on the line (standard input and output),
    // so that the caller's bytes can be read.
    static void make_wall_node(const NodeDir& node)
    {
        node.set_config({std::string("BBSDir ") + NodeDir::dos_node}, "WALL.CFG");
        node.set_node_file("DORINFO1.DEF",
                           "VESK TEST BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
                           "JANE\r\nCALLER\r\nBERLIN\r\n1\r\n100\r\n45\r\n");
    }
    static DoorOptions wall_options(const NodeDir& node, const std::string& program)
    {
        DoorOptions options = DoorOptions::for_node(node, program);
        options.screen_dump.clear();
        options.env.push_back("DOOR_LINE=stdio");
        return options;
    }

    static NodeDir* work_;
    static std::string prefix_, log_;
    static bool installed_, cmake_built_, pc_built_, hello_built_, app_built_, c_built_,
        both_headers_;
};

NodeDir* WallTest::work_ = nullptr;
std::string WallTest::prefix_, WallTest::log_;
bool WallTest::installed_ = false, WallTest::cmake_built_ = false, WallTest::pc_built_ = false,
     WallTest::hello_built_ = false, WallTest::app_built_ = false, WallTest::c_built_ = false,
     WallTest::both_headers_ = false;

TEST_F(WallTest, BuildsAgainstTheInstalledPackage)
{
    ASSERT_TRUE(installed_) << log();
    for (const char* file : {"/include/vesk/vesk.h", "/include/vesk/version.h",
                             "/lib/libvesk_runtime.a", "/lib/libvesk_bbsdata.a",
                             "/lib/cmake/Vesk/VeskConfig.cmake", "/lib/pkgconfig/vesk.pc"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(std::ifstream(prefix_ + file).good());
    }
    EXPECT_TRUE(cmake_built_) << log();
    EXPECT_TRUE(pc_built_) << log();
    EXPECT_TRUE(hello_built_) << log();
    EXPECT_TRUE(app_built_) << log();
    EXPECT_TRUE(c_built_) << log();
    EXPECT_TRUE(both_headers_) << log();
}

TEST_F(WallTest, MinimalDoorOfTheReferenceRuns)
{
    ASSERT_TRUE(hello_built_) << log();
    NodeDir node;
    make_wall_node(node);
    node.set_config({std::string("BBSDir ") + NodeDir::dos_node}, "HELLO.CFG");
    DoorProcess door;
    ASSERT_TRUE(door.start(wall_options(node, work_->root() + "/hello")));
    ASSERT_TRUE(door.wait_for_output("return to the BBS...")) << door.output();
    EXPECT_NE(door.output().find("Hello, Jane Caller!"), std::string::npos) << door.output();
    door.send("x");
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
}

// The caller's line is stored and shown as typed: an @ and backtick words
// are the caller's text, not colour codes.
TEST_F(WallTest, CallersLineIsAppendedAndShown)
{
    ASSERT_TRUE(cmake_built_) << log();
    ASSERT_TRUE(c_built_) << log();
    const std::string typed = "joe@example.com says `red` hi";
    for (const std::string& program : {wall_program(), work_->root() + "/wall-pc",
                                       work_->root() + "/wall-c/wall_c",
                                       work_->root() + "/wall-c-pc"}) {
        SCOPED_TRACE(program);
        NodeDir node;
        make_wall_node(node);
        node.set_node_file("WALL.TXT", "EARLIER CALLER: first!\r\n");
        DoorProcess door;
        ASSERT_TRUE(door.start(wall_options(node, program)));
        ASSERT_TRUE(door.wait_for_output("uit: ")) << door.output();
        door.send("w");
        ASSERT_TRUE(door.wait_for_output("Your line: ")) << door.output();
        door.forget_output();
        door.send(typed + "\r");
        // A key typed before the menu's prompt could fall into the menu's
        // display file, where keys not in the menu are lost.
        ASSERT_TRUE(door.wait_for_output("Written on the wall.")) << door.output();
        ASSERT_TRUE(door.wait_for_output("uit: ")) << door.output();
        door.forget_output();
        door.send("r");
        ASSERT_TRUE(door.wait_for_output("The wall, last lines:")) << door.output();
        ASSERT_TRUE(door.wait_for_output(typed + "\r\n")) << door.output();
        for (const std::string& shown : {std::string("EARLIER CALLER\x1b[0;37;40m: first!"),
                                         "Jane Caller\x1b[0;37;40m: " + typed}) {
            EXPECT_NE(door.output().find(shown), std::string::npos) << shown << door.output();
        }
        door.send("q");
        EXPECT_EQ(door.wait_exit(), 0) << door.output();
        std::string wall = node.read_file("NODE1/WALL.TXT");
        EXPECT_EQ(wall.rfind("EARLIER CALLER: first!\r\n", 0), 0u) << wall;
        EXPECT_NE(wall.find("Jane Caller: " + typed + "\r\n"), std::string::npos) << wall;
    }
}

// Another process holds a lock over the wall: the line waits for it and is
// written once it is given back, by the C++ door and the C door alike.
TEST_F(WallTest, LineWaitsForTheLockOfAnotherProcess)
{
    ASSERT_TRUE(cmake_built_) << log();
    ASSERT_TRUE(c_built_) << log();
    for (const std::string& program : {wall_program(), work_->root() + "/wall-c/wall_c"}) {
        SCOPED_TRACE(program);
        NodeDir node;
        make_wall_node(node);
        const std::string earlier = "EARLIER CALLER: first!\r\n";
        node.set_node_file("WALL.TXT", earlier);
        // Close-on-exec: the door must not inherit the lock's description.
        int holder = ::open(node.path("NODE1/WALL.TXT").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_len = static_cast<off_t>(earlier.size());
        ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &lock), 0);

        DoorProcess door;
        ASSERT_TRUE(door.start(wall_options(node, program)));
        ASSERT_TRUE(door.wait_for_output("uit: ")) << door.output();
        door.send("w");
        ASSERT_TRUE(door.wait_for_output("Your line: ")) << door.output();
        door.send("held back\r");
        // An append without the lock would be written at once; with it the
        // door keeps trying while the lock is held.
        EXPECT_FALSE(door.wait_for_output("Written on the wall.", 1500)) << door.output();
        EXPECT_EQ(node.read_file("NODE1/WALL.TXT"), earlier);
        ::close(holder);
        ASSERT_TRUE(door.wait_for_output("Written on the wall.")) << door.output();
        EXPECT_EQ(node.read_file("NODE1/WALL.TXT"), earlier + "Jane Caller: held back\r\n");
        ASSERT_TRUE(door.wait_for_output("uit: ")) << door.output();
        door.send("q");
        EXPECT_EQ(door.wait_exit(), 0) << door.output();
    }
}

TEST_F(WallTest, EightNodesAtOnceLoseNoLine)
{
    ASSERT_TRUE(cmake_built_) << log();
    NodeDir node;
    make_wall_node(node);
    constexpr int doors = 8, lines_each = 5;
    std::vector<std::unique_ptr<DoorProcess>> running;
    for (int i = 0; i < doors; ++i) {
        DoorOptions options = wall_options(node, wall_program());
        running.push_back(std::make_unique<DoorProcess>());
        ASSERT_TRUE(running.back()->start(options));
    }
    // Each round every door writes one line; what a wait has seen is dropped,
    // so that the next wait looks at new output.
    for (int line = 0; line < lines_each; ++line) {
        for (auto& door : running) {
            ASSERT_TRUE(door->wait_for_output("uit: ")) << door->output();
            door->forget_output();
            door->send("w");
        }
        for (int i = 0; i < doors; ++i) {
            ASSERT_TRUE(running[i]->wait_for_output("Your line: ")) << running[i]->output();
            running[i]->forget_output();
            running[i]->send("node " + std::to_string(i) + " line " + std::to_string(line) + "\r");
        }
        for (auto& door : running)
            ASSERT_TRUE(door->wait_for_output("Written on the wall.")) << door->output();
    }
    for (auto& door : running) ASSERT_TRUE(door->wait_for_output("uit: ")) << door->output();
    for (auto& door : running) door->send("q");
    for (auto& door : running) EXPECT_EQ(door->wait_exit(), 0) << door->output();

    std::istringstream wall(node.read_file("NODE1/WALL.TXT"));
    std::set<std::string> seen;
    std::string line;
    int count = 0;
    while (std::getline(wall, line)) {
        ++count;
        size_t colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        seen.insert(line.substr(colon + 2));
    }
    EXPECT_EQ(count, doors * lines_each);
    for (int i = 0; i < doors; ++i)
        for (int l = 0; l < lines_each; ++l)
            EXPECT_EQ(seen.count("node " + std::to_string(i) + " line " + std::to_string(l) + "\r"),
                      1u);
}

}  // namespace
