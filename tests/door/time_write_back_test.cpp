// The caller's time through a whole session: start-up withholds what exceeds
// the door's limit, the kernel counts the minutes on the fake clock, the
// sysop gives minutes, and the exit writes the settled time back into the
// drop file the BBS reads.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "door/control.h"
#include "door/exit.h"
#include "door/init.h"
#include "platform/host/fixed_text.h"
#include "platform/console/keyboard.h"
#include "platform/host/little_endian.h"
#include "session/kernel.h"
#include "tests/door/drop_file_fixture.h"
#include "tests/support/session_fixture.h"

using namespace vesk;

namespace {

class TimeWriteBackTest : public StartUpTest {
protected:
    std::string read_file(const std::string& name)
    {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// A DOOR.SYS of a local caller with 30 minutes left, beside an EXITINFO.BBS
// of the base size that says 100 minutes were used today.
std::string door_sys()
{
    const char* lines[] = {"COM0:", "0", "8", "1", "0", "Y", "Y", "Y", "Y", "JOHN DOE",
                           "Springfield", "555-1234", "555-4321", "SECRET", "30", "12",
                           "01/15/26", "1800", "30", "GR", "24", "N", "ABC", "1", "12/31/99",
                           "42", "Z", "10", "20", "100", "9999"};
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

TEST_F(TimeWriteBackTest, SettledTimeReachesTheDropFile)
{
    struct Case {
        int minutes_given;       // Up arrows the sysop presses
        int16_t left_at_exit;    // written at offset 435
        int16_t used_at_exit;    // offset 387
    } cases[] = {{0, 25, 100}, {3, 28, 97}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes_given);
        fresh_session();
        write_file("DOOR.SYS", door_sys());
        std::string exitinfo(476, '\0');
        le_put_u16(reinterpret_cast<uint8_t*>(exitinfo.data()) + 387, 100);
        write_file("EXITINFO.BBS", exitinfo);
        text_copy(door.bbs_dir, dir.c_str());
        door.max_door_time = 20;
        door_init();
        ASSERT_EQ(door.info_type, info_exitinfo_base);
        ASSERT_EQ(door.user_time_left, 20);
        door.inactivity_timeout = 0;
        door.exit_no_terminate = 1;

        for (int i = 0; i < c.minutes_given; ++i) keyboard_push_key(bios_key_up);
        for (int minute = 0; minute < 5; ++minute) {
            clock.advance_seconds(60);
            door_kernel();
        }
        EXPECT_EQ(door.user_time_left, 15 + c.minutes_given);
        door_exit(0, 0);

        const std::string written = read_file("EXITINFO.BBS");
        ASSERT_EQ(written.size(), 476u);
        const auto* bytes = reinterpret_cast<const uint8_t*>(written.data());
        EXPECT_EQ(le_get_i16(bytes + 435), c.left_at_exit);
        EXPECT_EQ(le_get_i16(bytes + 387), c.used_at_exit);
        // With EXITINFO.BBS read, DOOR.SYS stays as the BBS wrote it.
        EXPECT_EQ(read_file("DOOR.SYS"), door_sys());
    }
}

// Lines of a text drop file as the door wrote it back.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return lines;
}

// The sample file of a caller at the local keyboard.
drop_test::Lines local(const std::string& file, drop_test::Lines lines)
{
    if (file == "DOOR.SYS") lines[0] = "COM0:";
    if (file == "SFDOORS.DAT") lines[4] = "0";
    if (file == "CHAIN.TXT") lines[19] = "KB";
    if (file == "DORINFO1.DEF") lines[3] = "COM0";
    if (file == "DOOR32.SYS") lines[0] = "0";
    return lines;
}

// Minutes above 32,767 are time left in every format: the session runs, the
// kernel counts them down, and a format that is written back gets what was
// read less the minutes used.
TEST_F(TimeWriteBackTest, MinutesAbove16BitsAreTimeLeft)
{
    using drop_test::crlf;
    struct Case {
        const char* file;
        drop_test::Lines lines;
        size_t line;          // the time line, from 0
        const char* value;    // as the BBS wrote it
        int32_t left;         // read
        const char* back;     // written back after 2 minutes, or null when never written
    } cases[] = {
        {"DOOR.SYS", drop_test::door_sys_52(), 18, "32768", 32768, "32766"},
        {"DOOR.SYS", drop_test::door_sys_52(), 18, "65535", 65535, "65533"},
        {"DOOR.SYS", drop_test::door_sys_52(), 18, "65536", 65536, "65534"},
        {"DOOR.SYS", drop_test::door_sys_52(), 18, "99999", 99999, "99997"},
        {"DOOR.SYS", drop_test::door_sys_52(), 18, "99999999999", INT32_MAX, "2147483645"},
        {"SFDOORS.DAT", drop_test::sfdoors_dat(false), 6, "65535", 65535, "65533"},
        {"CHAIN.TXT", drop_test::chain_txt(), 15, "    3932100.00", 65535, "    3931980.00"},
        {"CHAIN.TXT", drop_test::chain_txt(), 15, "    6000000.00", 100000, "    5999880.00"},
        {"DORINFO1.DEF", drop_test::dorinfo_def(), 11, "65535", 65535, nullptr},
        {"DOOR32.SYS", drop_test::door32_sys(), 8, "65535", 65535, nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.value);
        fresh_session();
        std::filesystem::remove(dir / "DOOR.SYS");
        c.lines[c.line] = c.value;
        write_file(c.file, crlf(local(c.file, c.lines)));
        text_copy(door.bbs_dir, (dir / c.file).c_str());
        door_init();
        door.inactivity_timeout = 0;
        door.exit_no_terminate = 1;
        ASSERT_EQ(door.user_time_left, c.left);
        for (int minute = 0; minute < 2; ++minute) {
            clock.advance_seconds(60);
            door_kernel();
        }
        EXPECT_TRUE(session_exits.empty()) << "the session ended";
        door_exit(0, 0);
        std::vector<std::string> back = lines_of(read_file(c.file));
        ASSERT_GT(back.size(), c.line);
        EXPECT_EQ(back[c.line], c.back ? c.back : c.value);
        std::filesystem::remove(dir / c.file);
    }
}

// EXITINFO.BBS holds 16 bits: read unsigned, given back held to 65535.
TEST_F(TimeWriteBackTest, ExitinfoMinutesAreUnsigned)
{
    fresh_session();
    write_file("DOOR.SYS", door_sys());
    std::string exitinfo(2363, '\0');
    le_put_u16(reinterpret_cast<uint8_t*>(exitinfo.data()) + 1293, 65535);
    write_file("EXITINFO.BBS", exitinfo);
    text_copy(door.bbs_dir, dir.c_str());
    door_init();
    door.inactivity_timeout = 0;
    door.exit_no_terminate = 1;
    ASSERT_EQ(door.info_type, info_exitinfo_large);
    EXPECT_EQ(door.user_time_left, 65535);
    door.user_time_left = 70000;
    door_exit(0, 0);
    const std::string written = read_file("EXITINFO.BBS");
    ASSERT_EQ(written.size(), 2363u);
    EXPECT_EQ(le_get_u16(reinterpret_cast<const uint8_t*>(written.data()) + 1293), 65535);
}

}  // namespace
