// Writing the text drop files back: a file read in a session in which nothing
// changed comes back byte for byte, except what the write-back itself
// changes; what changed in the session is what the BBS gets.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "door/exitinfo.h"
#include "door/runtime.h"
#include "tests/door/drop_file_fixture.h"

using namespace vesk;

namespace drop_test {
namespace {

class WriteBackTest : public DropFileTest {
protected:
    // The lines with some of them replaced: index, text.
    static Lines with(Lines lines, std::initializer_list<std::pair<size_t, const char*>> changes)
    {
        for (const auto& [index, text] : changes) lines[index] = text;
        return lines;
    }
    // Reads the file as the session's drop file and writes it back.
    std::string round_trip(const std::string& name, const std::string& bytes)
    {
        fresh_control();
        write(name, bytes);
        use_bbs_dir(name);
        EXPECT_TRUE(door_read_drop_file());
        door_read_exitinfo();
        door_write_back_drop_file();
        return read(name);
    }
};

// The lines with line 24 continued over two lines that hold commas.
Lines list_at_line_24(Lines lines)
{
    lines.insert(lines.begin() + 23, {"1,2,3,", "4,5,"});
    return lines;
}

TEST_F(WriteBackTest, TextFormatsComeBackIdentical)
{
    struct Case {
        const char* name;
        Lines lines;
    };
    const Case cases[] = {
        {"DOOR.SYS", door_sys_52()},
        {"DOOR.SYS", door_sys_31()},
        {"CHAIN.TXT", chain_txt()},
        {"SFDOORS.DAT", sfdoors_dat(true)},
        {"SFDOORS.DAT", sfdoors_dat(false)},
        {"DOOR.SYS", {"John Doe", "2", "2400", "30", "G"}},  // the short form keeps the name form
        // Signed 16-bit lines come back with their sign.
        {"CHAIN.TXT", with(chain_txt(), {{0, "-1"}, {9, "-1"}, {10, "-2"}, {11, "-3"}, {12, "-4"}})},
        {"DOOR.SYS", with(door_sys_31(), {{20, "-1"}})},
        // A list on line 24 continued over lines with commas comes back whole.
        {"DOOR.SYS", list_at_line_24(door_sys_52())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.lines.size()) + " lines");
        EXPECT_EQ(round_trip(c.name, crlf(c.lines)), crlf(c.lines));
    }
}

// Lines joined with a line end, the last one with last_end.
std::string joined(const Lines& lines, const std::string& end, const std::string& last_end)
{
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += lines[i] + (i + 1 < lines.size() ? end : last_end);
    return out;
}

// Each line keeps the line end it had, a file without a final line end
// keeps none, and the end-of-file mark (and what follows it) stays; when the
// caller's time changed, only the time lines differ.
TEST_F(WriteBackTest, LineEndsAndEndOfFileMarkAsRead)
{
    struct Format {
        const char* name;
        Lines lines;
        std::vector<std::pair<size_t, const char*>> at_20_minutes;  // line index, text
    };
    const Format formats[] = {
        {"DOOR.SYS", door_sys_52(), {{17, "1200"}, {18, "20"}}},
        {"DOOR.SYS", door_sys_31(), {{17, "1200"}, {18, "20"}}},
        {"CHAIN.TXT", chain_txt(), {{15, "    1200.00"}}},
        {"SFDOORS.DAT", sfdoors_dat(true), {{6, "20"}}},
        {"SFDOORS.DAT", sfdoors_dat(false), {{6, "20"}}},
    };
    struct Ends {
        const char* end;
        const char* last_end;
    };
    const Ends ends[] = {
        {"\n", "\n"}, {"\n", ""}, {"\n", "\n\x1A"}, {"\n", "\x1A"}, {"\r\n", "\r\n\x1A"},
        {"\r\n", ""}, {"\n", "\n\x1A\x1A junk after the mark\r\n"},
    };
    for (const Format& f : formats) {
        for (const Ends& e : ends) {
            SCOPED_TRACE(std::string(f.name) + " of " + std::to_string(f.lines.size()) + " lines, ends " +
                         testing::PrintToString(std::string(e.end)) + " " +
                         testing::PrintToString(std::string(e.last_end)));
            std::string bytes = joined(f.lines, e.end, e.last_end);
            EXPECT_EQ(round_trip(f.name, bytes), bytes);

            fresh_control();
            write(f.name, bytes);
            use_bbs_dir(f.name);
            ASSERT_TRUE(door_read_drop_file());
            door.user_time_left = 20;
            ASSERT_TRUE(door_write_back_drop_file());
            Lines expected = f.lines;
            for (const auto& [index, text] : f.at_20_minutes) expected[index] = text;
            EXPECT_EQ(read(f.name), joined(expected, e.end, e.last_end));
        }
    }
    // Lines of one file with different ends keep each its own.
    Lines lines = door_sys_52();
    std::string mixed;
    for (size_t i = 0; i < lines.size(); ++i) mixed += lines[i] + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r\r\n");
    EXPECT_EQ(round_trip("DOOR.SYS", mixed), mixed);
}

// Names longer than their fields, already upper case, come back whole; a
// lower-case one is upper-cased whole; an empty sysop name line stays empty
// although start-up filled in its default.
TEST_F(WriteBackTest, NamesAndTheSysopLineComeBackWhole)
{
    const std::string long_name = "JOHN JACOB JINGLEHEIMER SCHMIDT OF SPRINGFLD";  // 44 characters
    ASSERT_EQ(long_name.size(), 44u);
    Lines lines = door_sys_52();
    lines[9] = long_name;
    lines[35] = long_name;
    lines[34] = "";
    std::string bytes = joined(lines, "\n", "\n");
    fresh_control();
    write("DOOR.SYS", bytes);
    use_bbs_dir("DOOR.SYS");
    ASSERT_TRUE(door_read_drop_file());
    // As start-up does it.
    door_rt.sysop_name_defaulted = 1;
    std::snprintf(door.sysop_name, sizeof door.sysop_name, "%s", door_default_sysop_name);
    ASSERT_TRUE(door_write_back_drop_file());
    EXPECT_EQ(read("DOOR.SYS"), bytes);
    EXPECT_EQ(std::string(door.user_name), long_name.substr(0, 35));

    Lines lower = lines;
    for (size_t index : {9, 35})
        for (char& c : lower[index]) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(round_trip("DOOR.SYS", joined(lower, "\n", "\n")), bytes);

    // A name the session changed goes back from its field, upper-cased; a
    // sysop name given over the default goes back.
    fresh_control();
    write("DOOR.SYS", bytes);
    use_bbs_dir("DOOR.SYS");
    ASSERT_TRUE(door_read_drop_file());
    std::snprintf(door.user_name, sizeof door.user_name, "%s", "Jane Roe");
    std::snprintf(door.sysop_name, sizeof door.sysop_name, "%s", "Jane Smith");
    ASSERT_TRUE(door_write_back_drop_file());
    Lines changed = lines;
    changed[9] = "JANE ROE";
    changed[34] = "Jane Smith";
    EXPECT_EQ(read("DOOR.SYS"), joined(changed, "\n", "\n"));
}

// The name and alias go back upper-cased; the lines passed over at line 24
// go back as they were, and the lines after them follow in step.
TEST_F(WriteBackTest, DoorSysChangesOfTheWriteBack)
{
    Lines lines = door_sys_52();
    lines[9] = "john doe";
    lines[35] = "jd";
    lines[23] = "1,2,";
    lines.insert(lines.begin() + 24, "3");
    Lines expected = lines;
    expected[9] = "JOHN DOE";
    expected[36] = "JD";
    EXPECT_EQ(round_trip("DOOR.SYS", crlf(lines)), crlf(expected));
}

TEST_F(WriteBackTest, SessionChangesReachTheFile)
{
    struct Case {
        const char* name;
        Lines lines;
        std::vector<std::pair<size_t, std::string>> changed;  // line number, text
    };
    const Case cases[] = {
        {"DOOR.SYS", door_sys_52(), {{1, "COM0:"}, {5, "0"}, {18, "1200"}, {19, "20"}, {20, "NG"}, {38, "N"}}},
        {"DOOR.SYS", {"John Doe", "2", "2400", "30", "G"}, {{2, "-1"}, {3, "0"}, {4, "20"}, {5, "M"}}},
        {"CHAIN.TXT", chain_txt(), {{14, "0"}, {15, "0"}, {16, "    1200.00"}, {20, "KB"}, {21, "0"}}},
        {"SFDOORS.DAT", sfdoors_dat(true), {{5, "0"}, {6, "0"}, {7, "20"}, {10, "FALSE"}, {21, "FALSE"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_control();
        write(c.name, crlf(c.lines));
        use_bbs_dir(c.name);
        ASSERT_TRUE(door_read_drop_file());
        // The caller's time went down to 20 minutes; the session became local.
        door.user_time_left = 20;
        door.baud_rate = 0;
        door.port_number = door_no_port;
        door_rt.drop_file.speed = DoorSysSpeed::number;
        door.user_ansi = 0;
        door.error_correcting = 0;
        door_write_back_drop_file();
        Lines expected = c.lines;
        for (const auto& [line, text] : c.changed) expected[line - 1] = text;
        EXPECT_EQ(read(c.name), crlf(expected));
    }
}

TEST_F(WriteBackTest, LongSessionSecondsAndEmptyLines)
{
    // 2,000 minutes are 120,000 seconds, more than 16 bits hold.
    fresh_control();
    write("DOOR.SYS", crlf(door_sys_31()));
    use_bbs_dir("DOOR.SYS");
    ASSERT_TRUE(door_read_drop_file());
    door.user_time_left = 2000;
    door_write_back_drop_file();
    std::string back = read("DOOR.SYS");
    EXPECT_NE(back.find("\r\n120000\r\n2000\r\n"), std::string::npos) << back;

    // A CHAIN.TXT with an empty sex line keeps its 30 lines.
    Lines lines = chain_txt();
    lines[5] = "";
    EXPECT_EQ(round_trip("CHAIN.TXT", crlf(lines)), crlf(lines));
}

TEST_F(WriteBackTest, DorinfoAndCallinfoNeverRewritten)
{
    for (const char* name : {"DORINFO1.DEF", "CALLINFO.BBS", "DOOR32.SYS"}) {
        SCOPED_TRACE(name);
        Lines lines = std::string(name) == "CALLINFO.BBS" ? callinfo_bbs()
                      : std::string(name) == "DOOR32.SYS" ? door32_sys()
                                                           : dorinfo_def();
        fresh_control();
        write(name, crlf(lines));
        use_bbs_dir(name);
        ASSERT_TRUE(door_read_drop_file());
        door.user_time_left = 1;
        door_write_back_drop_file();
        EXPECT_EQ(read(name), crlf(lines));
    }
}

TEST_F(WriteBackTest, OnlyExitinfoWhenBothWereRead)
{
    write("DOOR.SYS", crlf(door_sys_52()));
    write("EXITINFO.BBS", std::string(476, '\1'));
    use_bbs_dir();
    ASSERT_TRUE(door_read_drop_file());
    door_read_exitinfo();
    EXPECT_EQ(door.info_type, info_exitinfo_base);
    door.user_time_left = 7;
    door_write_back_drop_file();
    EXPECT_EQ(read("DOOR.SYS"), crlf(door_sys_52()));
    std::string exitinfo = read("EXITINFO.BBS");
    ASSERT_EQ(exitinfo.size(), 476u);
    EXPECT_EQ(exitinfo[435], 7);
    EXPECT_EQ(exitinfo[436], 0);
}

TEST_F(WriteBackTest, UnwritablePathIsSaid)
{
    write("DOOR.SYS", crlf(door_sys_31()));
    use_bbs_dir("DOOR.SYS");
    ASSERT_TRUE(door_read_drop_file());
    std::snprintf(door.info_file_path, sizeof door.info_file_path, "%s", path("no/such/DOOR.SYS").c_str());
    door_rt.info_file_host_path = path("no/such/DOOR.SYS");
    std::string failure;
    EXPECT_FALSE(door_write_back_drop_file(&failure));
    EXPECT_EQ(failure.rfind("Unable to write back " + path("no/such/DOOR.SYS"), 0), 0u) << failure;
    EXPECT_FALSE(fs::exists(path("no")));
    EXPECT_EQ(read("DOOR.SYS"), crlf(door_sys_31()));
}

// Lines wider than 16 bits or longer than their field come back byte for
// byte; only what the write-back itself changes differs.
TEST_F(WriteBackTest, WideNumbersAndLongLinesComeBackWhole)
{
    Lines door_sys = door_sys_52();
    door_sys[9] = "JOHN DOE";
    const std::pair<size_t, const char*> wide[] = {
        {15, "40000"}, {25, "70000"}, {27, "150000"}, {28, "250000"}, {29, "1000000"},
        {47, "2000000000"}, {48, "123456789"}, {51, "99999"}, {20, "70000"}, {3, "70000"}, {14, "70000"},
    };
    for (const auto& [index, text] : wide) door_sys[index] = text;
    door_sys[32] = "C:\\" + std::string(95, 'P');  // 98 characters
    door_sys[22] = std::string(200, 'C');

    Lines chain = chain_txt();
    chain[0] = "70000";
    chain[1] = std::string(34, 'A');             // the alias fills its field
    chain[3] = "CALLSIGN1234567";                // the callsign and password exceed theirs
    chain[22] = "PASSWORD123456789012";
    chain[8] = "300";                            // a screen width beyond 8 bits
    Lines chain_overfull = chain;
    chain_overfull[1] = std::string(40, 'a');
    chain_overfull[2] = "JOHN DOE OF A VERY LONG NAME INDEED, THE THIRD";

    Lines sfdoors = sfdoors_dat(true);
    for (size_t index : {11, 12, 27, 28, 29}) sfdoors[index] = "3000000000";
    sfdoors[0] = "70000";

    struct Case {
        const char* name;
        Lines lines;
    };
    for (const Case& c : {Case{"DOOR.SYS", door_sys}, Case{"CHAIN.TXT", chain}, Case{"CHAIN.TXT", chain_overfull},
                          Case{"SFDOORS.DAT", sfdoors}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(round_trip(c.name, crlf(c.lines)), crlf(c.lines));
    }

    // Read wide, and what the session changes still reaches the file.
    fresh_control();
    write("DOOR.SYS", crlf(door_sys));
    use_bbs_dir("DOOR.SYS");
    ASSERT_TRUE(door_read_drop_file());
    EXPECT_EQ(door.user_record_number, 70000u);
    EXPECT_EQ(door.user_download_kb, 123456789u);
    EXPECT_EQ(door.port_number, 1);
    door.user_time_left = 30;
    ASSERT_TRUE(door_write_back_drop_file());
    Lines expected = door_sys;
    expected[17] = "1800";
    expected[18] = "30";
    EXPECT_EQ(read("DOOR.SYS"), crlf(expected));
}

// DOOR.SYS of more than 31 lines but fewer than 52, and COM10:, come back
// as they were.
TEST_F(WriteBackTest, EveryLineReadGoesBack)
{
    Lines forty = door_sys_52();
    forty.resize(40);
    Lines com10 = door_sys_52();
    com10[0] = "COM10:";
    Lines longer = door_sys_52();
    longer.push_back("a line the BBS added");
    for (const Lines& lines : {forty, com10, longer}) {
        SCOPED_TRACE(lines.size());
        EXPECT_EQ(round_trip("DOOR.SYS", crlf(lines)), crlf(lines));
    }
    fresh_control();
    write("DOOR.SYS", crlf(com10));
    use_bbs_dir("DOOR.SYS");
    ASSERT_TRUE(door_read_drop_file());
    door.baud_rate = 2400;  // a changed line 5 does not change line 1
    ASSERT_TRUE(door_write_back_drop_file());
    EXPECT_EQ(read("DOOR.SYS").substr(0, 8), "COM10:\r\n");
}

// The write-back replaces the file whole: its permissions stay, a symbolic
// link keeps pointing at the replaced file, and no temporary file is left.
TEST_F(WriteBackTest, ReplacedWholeKeepingModeAndLink)
{
    write("node/DOOR.SYS", crlf(door_sys_31()));
    fs::permissions(path("node/DOOR.SYS"), fs::perms(0640));
    fs::create_symlink(path("node/DOOR.SYS"), path("DOOR.SYS"));
    use_bbs_dir("DOOR.SYS");
    ASSERT_TRUE(door_read_drop_file());
    door.user_time_left = 1;
    ASSERT_TRUE(door_write_back_drop_file());
    EXPECT_TRUE(fs::is_symlink(path("DOOR.SYS")));
    EXPECT_NE(read("node/DOOR.SYS"), crlf(door_sys_31()));
    EXPECT_EQ(fs::status(path("node/DOOR.SYS")).permissions(), fs::perms(0640));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(path("node"))) ++entries;
    EXPECT_EQ(entries, 1u);
}

// A file-size limit (a full disk, a quota) fails the write-back in a child:
// the old DOOR.SYS and EXITINFO.BBS stay byte for byte, no temporary file is
// left, and the failure is said.
TEST_F(WriteBackTest, FailingForWantOfRoomKeepsTheOldFile)
{
    Lines lines = door_sys_52();
    std::string exitinfo(exitinfo_large_size, '\0');
    for (const bool with_exitinfo : {false, true}) {
        SCOPED_TRACE(with_exitinfo);
        fs::remove_all(path("node"));
        write("node/DOOR.SYS", crlf(lines));
        if (with_exitinfo) write("node/EXITINFO.BBS", exitinfo);
        int pipe_ends[2];
        ASSERT_EQ(pipe(pipe_ends), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit limit{100, 100};
            setrlimit(RLIMIT_FSIZE, &limit);
            use_bbs_dir("node");
            if (!door_read_drop_file()) _exit(3);
            door_read_exitinfo();
            door.user_time_left = 5;
            std::string failure;
            bool ok = door_write_back_drop_file(&failure);
            (void)!::write(pipe_ends[1], failure.data(), failure.size());
            _exit(ok ? 0 : 1);
        }
        close(pipe_ends[1]);
        std::string said;
        char buffer[512];
        for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
        close(pipe_ends[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const char* file = with_exitinfo ? "EXITINFO.BBS" : "DOOR.SYS";
        EXPECT_NE(said.find(std::string("Unable to write back ")), std::string::npos) << said;
        EXPECT_NE(said.find(file), std::string::npos) << said;
        EXPECT_NE(said.find("the old file is kept"), std::string::npos) << said;
        EXPECT_EQ(read("node/DOOR.SYS"), crlf(lines));
        if (with_exitinfo) {
            EXPECT_EQ(read("node/EXITINFO.BBS"), exitinfo);
        }
        size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(path("node"))) ++entries;
        EXPECT_EQ(entries, with_exitinfo ? 2u : 1u);
    }
}

}  // namespace
}  // namespace drop_test
