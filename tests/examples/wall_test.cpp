// The door runtime as a package: installed into a temporary prefix, the
// example door WALL is built against it out of tree, once with
// find_package(Vesk) and once with pkg-config, its C version with gcc as C11
// through the C header, and the language door's own sources are built
// against the installed headers alone. WALL's own tests (examples/wall/
// wall_test.cpp) are built through the installed testing kit and run
// against each build of WALL, the C one included.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/door_test.h"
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
class WallTest : public DoorTest {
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
                               "/wall-cmake' -DWALL_TESTS=ON -DCMAKE_CXX_COMPILER='" + cxx +
                               "' -DCMAKE_CXX_FLAGS='" + flags + "' -DCMAKE_PREFIX_PATH='" +
                               prefix_ + "' && cmake --build '" + top + "/wall-cmake'",
                           log_);
        pc_built_ = run("'" + cxx + "' -std=c++20 " + flags + " '" + source_dir +
                            "/examples/wall/wall.cpp' -o '" + top + "/wall-pc' $(" + pc +
                            " --cflags vesk) $(" + pc + " --libs --static vesk)",
                        log_);
        // The minimal door of the reference for door authors (its first C++
        // block), as printed there.
        hello_built_ = run("sed -n '/^```cpp$/,/^```$/{p;/^```$/q}' '" + source_dir +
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
        // A door with a header of its own named like one of the runtime's
        // (include/door/control.h) on its include path before the package's:
        // the installed headers must still find their own.
        const std::string author = source_dir + "/tests/examples/author";
        author_built_ = run("'" + cxx + "' -std=c++20 -Wall -Wextra -Werror " + flags + " -I '" +
                                author + "/include' '" + author + "/door.cpp' -o '" + top +
                                "/author-door' $(" + pc + " --cflags vesk) $(" + pc +
                                " --libs --static vesk)",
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
    static std::string log() { return read_text(log_); }

    static NodeDir* work_;
    static std::string prefix_, log_;
    static bool installed_, cmake_built_, pc_built_, hello_built_, app_built_, c_built_,
        both_headers_, author_built_;
};

NodeDir* WallTest::work_ = nullptr;
std::string WallTest::prefix_, WallTest::log_;
bool WallTest::installed_ = false, WallTest::cmake_built_ = false, WallTest::pc_built_ = false,
     WallTest::hello_built_ = false, WallTest::app_built_ = false, WallTest::c_built_ = false,
     WallTest::both_headers_ = false, WallTest::author_built_ = false;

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

// The package names <prefix>/include alone: a door's own include/door/
// control.h is the one the door gets, and the runtime's headers still find
// theirs.
TEST_F(WallTest, DoorsOwnHeadersAreNotShadowed)
{
    ASSERT_TRUE(installed_) << log();
    EXPECT_TRUE(author_built_) << log();
    const std::string pc_file = read_text(prefix_ + "/lib/pkgconfig/vesk.pc");
    EXPECT_EQ(pc_file.find("include/vesk"), std::string::npos) << pc_file;
    const std::string targets = read_text(prefix_ + "/lib/cmake/Vesk/VeskTargets.cmake");
    EXPECT_EQ(targets.find("include/vesk"), std::string::npos) << targets;
}

TEST_F(WallTest, MinimalDoorOfTheReferenceRuns)
{
    ASSERT_TRUE(hello_built_) << log();
    caller_node("HELLO.CFG");
    ASSERT_TRUE(start_door(work_->root() + "/hello"));
    ASSERT_TRUE(door.wait_for_output("return to the BBS...")) << door.output();
    EXPECT_NE(door.output().find("Hello, Jane Caller!"), std::string::npos) << door.output();
    door.send("x");
    EXPECT_EQ(door.wait_exit(), 0) << door.output();
}

// WALL's own tests, built through the installed testing kit, pass for the
// C++ door and the C door, each built with CMake and with pkg-config.
TEST_F(WallTest, ExampleTestsPassThroughTheInstalledKit)
{
    ASSERT_TRUE(cmake_built_) << log();
    ASSERT_TRUE(pc_built_) << log();
    ASSERT_TRUE(c_built_) << log();
    const std::string top = work_->root();
    for (const std::string& program : {top + "/wall-cmake/wall", top + "/wall-pc",
                                       top + "/wall-c/wall_c", top + "/wall-c-pc"}) {
        SCOPED_TRACE(program);
        const std::string tests_log = top + "/wall-tests.log";
        EXPECT_TRUE(run("WALL_DOOR='" + program + "' '" + top + "/wall-cmake/wall_test'", tests_log))
            << read_text(tests_log);
        std::remove(tests_log.c_str());
    }
}

}  // namespace
