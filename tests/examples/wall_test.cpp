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
#include <string_view>
#include <vector>

#include "tests/support/door_test.h"
#include "tests/support/numbered_lines.h"

namespace {

const std::string source_dir = VESK_SOURCE_DIR;
const std::string build_dir = VESK_BUILD_DIR;

// A name of the families a door names as they are.
bool public_family(std::string_view name)
{
    if (name == "door") return true;
    for (std::string_view family : {"door_", "bbs_", "screen_", "serial_"})
        if (name.substr(0, family.size()) == family) return true;
    return false;
}

// Whether an archive may define a global symbol: a name of the public
// families with C linkage, or, mangled, a name in the namespace vesk, a
// function of the families, or an instantiation of the C++ library's
// templates (std::, __gnu_cxx::), with their vtables, typeinfo, guard
// variables and thunks.
bool package_may_export(const std::string& symbol)
{
    // The C++ runtime's exception personality, referred to by every object
    // that unwinds, and placement new and delete, out of line in a build
    // that inlines nothing.
    for (const char* runtime : {"DW.ref.__gxx_personality_v0", "_ZnwmPv", "_ZnamPv", "_ZdlPvS_",
                                "_ZdaPvS_"})
        if (symbol == runtime) return true;
    // AddressSanitizer's indicator of a global stands for that global.
    const std::string odr = "__odr_asan.";
    if (symbol.rfind(odr, 0) == 0) return package_may_export(symbol.substr(odr.size()));
    if (symbol.rfind("_Z", 0) != 0) return public_family(symbol);
    std::string_view m(symbol);
    m.remove_prefix(2);
    // Special names: TV vtable, TI/TS typeinfo, TT VTT, TH/TW thread-local
    // init, GV guard variable, GR reference temporary, Th/Tv/Tc thunks.
    for (;;) {
        if (m.size() >= 2 && (m.substr(0, 2) == "TV" || m.substr(0, 2) == "TI" ||
                              m.substr(0, 2) == "TS" || m.substr(0, 2) == "TT" ||
                              m.substr(0, 2) == "TH" || m.substr(0, 2) == "TW" ||
                              m.substr(0, 2) == "GV" || m.substr(0, 2) == "GR")) {
            m.remove_prefix(2);
        } else if (m.size() >= 2 && m[0] == 'T' && (m[1] == 'h' || m[1] == 'v' || m[1] == 'c')) {
            const size_t end = m.find('_');
            if (end == std::string_view::npos) return false;
            m.remove_prefix(end + 1);
        } else {
            break;
        }
    }
    if (!m.empty() && m[0] == 'Z') m.remove_prefix(1);  // a local entity: its function decides
    bool nested = false;
    if (!m.empty() && m[0] == 'N') {
        nested = true;
        m.remove_prefix(1);
        while (!m.empty() && std::string_view("rVKRO").find(m[0]) != std::string_view::npos)
            m.remove_prefix(1);
    }
    if (m.size() >= 2 && m[0] == 'S' && std::string_view("tabsiod").find(m[1]) != std::string_view::npos)
        return true;  // std::, std::allocator, std::basic_string, ...
    size_t length = 0, digits = 0;
    while (digits < m.size() && m[digits] >= '0' && m[digits] <= '9')
        length = length * 10 + static_cast<size_t>(m[digits++] - '0');
    if (digits == 0 || digits + length > m.size()) return false;
    const std::string_view first = m.substr(digits, length);
    if (first == "vesk" || first == "__gnu_cxx") return nested;
    return !nested && public_family(first);
}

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

// The installed libraries define no global name outside the public families
// and the namespace vesk, so that a door may use any other name itself.
TEST_F(WallTest, InstalledArchivesShowOnlyThePublicNames)
{
    ASSERT_TRUE(installed_) << log();
    const std::string symbols = work_->root() + "/symbols.txt";
    ASSERT_TRUE(run("cd '" + prefix_ + "/lib' && for a in libvesk_platform.a libvesk_screen.a "
                    "libvesk_serial.a libvesk_runtime.a libvesk_bbsdata.a; do nm -g "
                    "--defined-only \"$a\" > \"$a.nm\" && cat \"$a.nm\"; done > '" + symbols + "'",
                    log_))
        << log();
    std::istringstream lines(read_text(symbols));
    std::string line;
    std::vector<std::string> outside;
    int seen = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, kind, symbol;
        if (!(fields >> address >> kind >> symbol)) continue;  // a member's name, a blank line
        ++seen;
        if (!package_may_export(symbol)) outside.push_back(symbol);
    }
    EXPECT_GT(seen, 500);
    std::string list;
    for (const std::string& s : outside) list += s + "\n";
    EXPECT_TRUE(outside.empty()) << outside.size() << " names outside:\n" << list;
    // The check itself: what it lets through and what not.
    EXPECT_TRUE(package_may_export("door_printf"));
    EXPECT_TRUE(package_may_export("door"));
    EXPECT_TRUE(package_may_export("_ZN4vesk9line_readEPci"));
    EXPECT_TRUE(package_may_export("_ZTVN4vesk9FakeClockE"));
    EXPECT_TRUE(package_may_export("_ZNSt6vectorIiSaIiEE17_M_realloc_insertIJRKiEEEvN9__gnu_cxx17__normal_iteratorIPiS1_EEDpOT_"));
    EXPECT_FALSE(package_may_export("line_read"));
    EXPECT_FALSE(package_may_export("_Z9line_readPci"));
    EXPECT_FALSE(package_may_export("_ZN5Clock3nowEv"));
    EXPECT_FALSE(package_may_export("_ZTV5Clock"));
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
