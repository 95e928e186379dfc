// Writing the text drop files back: a file read in a session in which nothing
// changed comes back byte for byte, except what the write-back itself
// changes; what changed in the session is what the BBS gets.
#include "tests/door/drop_file_fixture.h"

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.lines.size()) + " lines");
        EXPECT_EQ(round_trip(c.name, crlf(c.lines)), crlf(c.lines));
    }
}

// The name and alias go back upper-cased; the lines passed over at line 24
// are not written; the lines after them follow in step.
TEST_F(WriteBackTest, DoorSysChangesOfTheWriteBack)
{
    Lines lines = door_sys_52();
    lines[9] = "john doe";
    lines[35] = "jd";
    lines[23] = "1,2,";
    lines.insert(lines.begin() + 24, "3");
    Lines expected = door_sys_52();
    std::string back = round_trip("DOOR.SYS", crlf(lines));
    expected[23] = "3";
    EXPECT_EQ(back, crlf(expected));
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
        door.port_number = 0xFF;
        door_rt.doorsys_speed_kind = 0;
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
    for (const char* name : {"DORINFO1.DEF", "CALLINFO.BBS"}) {
        SCOPED_TRACE(name);
        Lines lines = std::string(name) == "CALLINFO.BBS" ? callinfo_bbs() : dorinfo_def();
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

TEST_F(WriteBackTest, UnwritablePathIsSkipped)
{
    write("DOOR.SYS", crlf(door_sys_31()));
    use_bbs_dir("DOOR.SYS");
    ASSERT_TRUE(door_read_drop_file());
    std::snprintf(door.info_file_path, sizeof door.info_file_path, "%s", path("no/such/DOOR.SYS").c_str());
    door_write_back_drop_file();
    EXPECT_FALSE(fs::exists(path("no")));
    EXPECT_EQ(read("DOOR.SYS"), crlf(door_sys_31()));
}

}  // namespace
}  // namespace drop_test
