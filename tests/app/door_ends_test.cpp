// How the language door ends: its texts byte for byte as a caller receives
// them, its exit statuses, and bad or missing node files, which always end
// the door in good order, returning to the BBS.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <random>

#include "tests/app/door_runs.h"

namespace {

constexpr int nobody = 65534;
const std::string returning = "Returning to the BBS\r\n";

struct Case {
    const char* name;
    std::function<void(const NodeDir&)> setup;
    // Typed once the prompt is shown; empty: the door ends before the prompt.
    std::string keys;
    int status;
    std::vector<std::string> texts;  // the caller sees each of these, in order
    std::function<void(const NodeDir&)> check = nullptr;
    bool as_nobody = false;          // run unprivileged, so permissions bite
    std::string absent = "";         // the caller never sees this
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::string lines_of(int count, const std::string& line)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += line + std::to_string(i + 1) + "\r\n";
    return text;
}

void expect_record(const NodeDir& node, const std::string& bytes)
{
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), bytes);
}

const Case cases[] = {
    {"ChoosesALanguage", nullptr, "3\r", 0,
     {"Changing to Language ", "3 Francais.\r\n", returning},
     [](const NodeDir& n) { expect_record(n, sample_doors_tmp_with(3)); }},
    {"ZeroLeavesTheRecord", nullptr, "0\r", 0, {prompt_text, returning},
     [](const NodeDir& n) { expect_record(n, NodeDir::sample_doors_tmp()); }},
    {"DoorsTmpMissing", [](const NodeDir& n) { n.remove("NODE1/NWORK/DOORS.TMP"); }, "", 0,
     {"C:\\NODE1\\NWORK\\DOORS.TMP not found!\r\n", returning},
     [](const NodeDir& n) { EXPECT_FALSE(n.exists("NODE1/NWORK/DOORS.TMP")); }},
    {"LanguageMenuMissing", [](const NodeDir& n) { n.remove("NODE1/NWORK/LANGUAGE.MNU"); }, "",
     0, {"C:\\NODE1\\NWORK\\LANGUAGE.MNU not found!\n\r", returning}},
    {"LanguageMenuUnreadable",
     [](const NodeDir& n) { chmod(n.path("NODE1/NWORK/LANGUAGE.MNU").c_str(), 0); }, "", 1,
     {"Can't open C:\\NODE1\\NWORK\\LANGUAGE.MNU\r\n", returning}, nullptr, true},
    // A missing SYSDAT2.DAT is not created: the BBS writes its own default.
    {"Sysdat2Missing", [](const NodeDir& n) { n.remove("NODE1/SYSDAT2.DAT"); }, "", 1,
     {"C:\\NODE1\\SYSDAT2.DAT not found!\r\n", returning},
     [](const NodeDir& n) { EXPECT_FALSE(n.exists("NODE1/SYSDAT2.DAT")); }},
    {"Sysdat2Directory",
     [](const NodeDir& n) {
         n.remove("NODE1/SYSDAT2.DAT");
         mkdir(n.path("NODE1/SYSDAT2.DAT").c_str(), 0755);
     },
     "", 1, {"C:\\NODE1\\SYSDAT2.DAT not found!\r\n", returning}},
    {"Sysdat2Empty", [](const NodeDir& n) { n.set_node_file("SYSDAT2.DAT", ""); }, "", 1,
     {"Unable to read C:\\NODE1\\SYSDAT2.DAT\r\n", returning}},
    {"Sysdat2Short",
     [](const NodeDir& n) { n.set_node_file("SYSDAT2.DAT", std::string(255, 'A')); }, "", 1,
     {"Unable to read C:\\NODE1\\SYSDAT2.DAT\r\n", returning}},
    // main_dir without a terminator is cut at 80 characters; the data
    // library then cannot use so long a directory.
    {"MainDirWithoutTerminator",
     [](const NodeDir& n) { n.set_node_file("SYSDAT2.DAT", std::string(256, 'A')); }, "", 1,
     {"Unable to open: "}},
    {"DoorsTmpOfThreeBytes", [](const NodeDir& n) { n.set_doors_tmp("abc"); }, "1\r", 1,
     {"Unable to read C:\\NODE1\\NWORK\\DOORS.TMP\r\n", returning},
     [](const NodeDir& n) { expect_record(n, "abc"); }, false, "Changing to Language"},
    {"ReadOnlyNodeDirectory",
     [](const NodeDir& n) {
         for (const char* file : {"NODE1/SYSDAT2.DAT", "NODE1/VESK.CFG", "NODE1/DORINFO1.DEF",
                                  "NODE1/NWORK/DOORS.TMP", "NODE1/NWORK/LANGUAGE.MNU"})
             chmod(n.path(file).c_str(), 0444);
         chmod(n.path("NODE1/NWORK").c_str(), 0555);
         chmod(n.path("NODE1").c_str(), 0555);
     },
     "", 1, {"Unable to open: C:\\NODE1\\SYSDAT2.DAT"},
     [](const NodeDir& n) { expect_record(n, NodeDir::sample_doors_tmp()); }, true},
    {"LanguageMenuOfEveryByte",
     [](const NodeDir& n) {
         std::string bytes;
         for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
         n.write_file("NODE1/NWORK/LANGUAGE.MNU", bytes + bytes);
     },
     "0\r", 0, {prompt_text, returning}},
    // Only the first 20 lines become languages.
    {"TenThousandLines",
     [](const NodeDir& n) {
         n.write_file("NODE1/NWORK/LANGUAGE.MNU", lines_of(10000, "Language "));
     },
     "20\r", 0, {"20 ", "Language 20", prompt_text, "Changing to Language ", "20 Language 20."},
     [](const NodeDir& n) { expect_record(n, sample_doors_tmp_with(20)); }},
    // A long line fills 40 characters an entry.
    {"LinesOfAThousandCharacters",
     [](const NodeDir& n) {
         n.write_file("NODE1/NWORK/LANGUAGE.MNU", lines_of(3, std::string(1000, 'x')));
     },
     "20\r", 0, {"Changing to Language ", "20 " + std::string(40, 'x') + "."},
     [](const NodeDir& n) { expect_record(n, sample_doors_tmp_with(20)); }},
    {"ConfigurationWithA100KLine",
     [](const NodeDir& n) {
         n.set_node_file("VESK.CFG",
                         std::string(100 * 1024, 'k') + "\r\n" + n.read_file("NODE1/VESK.CFG"));
     },
     "0\r", 0, {prompt_text, returning}},
    {"ConfigurationOfBinaryGarbage",
     [](const NodeDir& n) {
         std::mt19937 random(7);
         std::string garbage;
         // Ctrl-Z would end the text file before the session's own lines.
         for (int i = 0; i < 8192; ++i) {
             char c = static_cast<char>(random() & 0xFF);
             garbage += c == 0x1A ? '\0' : c;
         }
         n.set_node_file("VESK.CFG", garbage + "\r\n" + n.read_file("NODE1/VESK.CFG"));
     },
     "0\r", 0, {prompt_text, returning}},
};

// Each case runs in a local session (exit status and files) and with a
// caller on the line, whose bytes show the texts.
// Remote sessions run through either way of driving the port.
enum class Run { local, fossil, uart };
const char* run_name(Run run)
{
    return run == Run::local ? "Local" : run == Run::fossil ? "RemoteFossil" : "RemoteUart";
}

class Sessions : public ::testing::TestWithParam<std::tuple<Case, Run>> {};

TEST_P(Sessions, EndInGoodOrder)
{
    const auto& [c, run] = GetParam();
    const bool remote = run != Run::local;
    if (c.as_nobody && geteuid() != 0)
        GTEST_SKIP() << "needs root to run the door as an unprivileged user";
    NodeDir node;
    if (remote)
        make_remote_node(node, three_languages, run == Run::uart ? PortWay::uart : PortWay::fossil);
    else
        node.make_local_node(three_languages);
    if (c.as_nobody) node.give_to(nobody, nobody);
    if (c.setup) c.setup(node);

    DoorOptions options = remote ? remote_options(node) : DoorOptions::for_node(node);
    if (c.as_nobody) options.run_as_uid = options.run_as_gid = nobody;
    DoorProcess door;
    ASSERT_TRUE(door.start(options));
    if (!c.keys.empty()) {
        if (remote)
            ASSERT_TRUE(door.wait_for_output(prompt_text)) << door.output();
        else
            ASSERT_TRUE(door.wait_for_screen_text(prompt_text)) << door.last_dump().text();
        door.send(c.keys);
    }
    EXPECT_EQ(door.wait_exit(), c.status) << door.output();
    if (c.check) c.check(node);
    if (!remote) return;
    const std::string& output = door.output();
    if (!c.absent.empty()) {
        EXPECT_EQ(output.find(c.absent), std::string::npos) << output;
    }
    size_t at = 0;
    for (const auto& text : c.texts) {
        size_t found = output.find(text, at);
        EXPECT_NE(found, std::string::npos) << "missing \"" << text << "\" in:\n" << output;
        if (found != std::string::npos) at = found + text.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Door, Sessions,
                         ::testing::Combine(::testing::ValuesIn(cases),
                                            ::testing::Values(Run::local, Run::fossil, Run::uart)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    run_name(std::get<1>(info.param));
                         });

}  // namespace
