// Reading the text drop files: the fields of every format, DOOR.SYS's two
// forms and line rules, and hostile input (cut, long, binary, big numbers).
#include <iterator>
#include <random>

#include "door/runtime.h"
#include "tests/door/drop_file_fixture.h"

using namespace vesk;

namespace drop_test {
namespace {

class ReadTest : public DropFileTest {
protected:
    // Writes the file into the temporary directory and reads it as bbs_dir.
    bool read_file(const std::string& name, const std::string& bytes)
    {
        fresh_control();
        write(name, bytes);
        use_bbs_dir(name);
        return door_read_drop_file();
    }
    std::string slot(int i) const { return door.line_slots[i]; }
};

TEST_F(ReadTest, DoorSysFullForm)
{
    ASSERT_TRUE(read_file("DOOR.SYS", crlf(door_sys_52())));
    EXPECT_EQ(door.info_type, info_door_sys_52);
    EXPECT_EQ(door.port_number, 1);
    EXPECT_EQ(door.baud_rate, 19200u);
    EXPECT_EQ(door_rt.drop_file.speed, DoorSysSpeed::number);
    EXPECT_EQ(door.node_number, 3);
    EXPECT_STREQ(door.user_name, "John Doe");
    EXPECT_STREQ(door.user_location, "Springfield, IL");
    EXPECT_STREQ(door.user_home_phone, "555-123-4567");
    EXPECT_STREQ(door.user_password, "SECRET");
    EXPECT_EQ(door.user_security, 30);
    EXPECT_EQ(door.user_calls, 120u);
    EXPECT_EQ(door.user_time_left, 45);
    EXPECT_EQ(door.user_ansi, 1);
    EXPECT_EQ(door.user_rip, 0);
    EXPECT_EQ(door.user_screen_length, 24);
    EXPECT_STREQ(door.user_expiry_date, "12/31/99");
    EXPECT_EQ(door.user_record_number, 42);
    EXPECT_EQ(door.user_today_kb, 100u);
    EXPECT_STREQ(door.user_birth_date, "05/05/70");
    EXPECT_STREQ(door.sysop_name, "Jane Smith");
    EXPECT_STREQ(door.user_alias, "Jd");
    EXPECT_STREQ(door.event_start_time, "00:30");
    EXPECT_EQ(door.error_correcting, 1);
    EXPECT_STREQ(door.login_time, "10:15");
    EXPECT_STREQ(door.user_last_time, "09:00");
    EXPECT_EQ(door.user_upload_kb, 300u);
    EXPECT_STREQ(door.user_comment, "A comment about John");
    EXPECT_EQ(door.user_messages_posted, 77);
    EXPECT_EQ(slot(0), "19200\n");
    EXPECT_EQ(slot(7), "N\n");  // line 39 replaced line 32
    EXPECT_EQ(slot(21), "9999\n");
}

// How many lines a DOOR.SYS holds decides success and the kind.
TEST_F(ReadTest, DoorSysLineCounts)
{
    Lines all = door_sys_52();
    for (size_t count = 0; count <= all.size(); ++count) {
        SCOPED_TRACE(count);
        bool ok = read_file("DOOR.SYS", crlf(all, count));
        EXPECT_EQ(ok, count >= 31);
        if (ok) {
            EXPECT_EQ(door.info_type, count == 52 ? info_door_sys_52 : info_door_sys);
        }
    }
    // Only a line 36 brings the names of lines 35 and 36.
    ASSERT_TRUE(read_file("DOOR.SYS", crlf(all, 35)));
    EXPECT_STREQ(door.user_alias, "");
    ASSERT_TRUE(read_file("DOOR.SYS", crlf(all, 36)));
    EXPECT_STREQ(door.user_alias, "Jd");
}

TEST_F(ReadTest, DoorSysSpeedAndPort)
{
    struct Case {
        const char* line1;
        const char* line5;
        uint8_t port;
        uint32_t baud;
        DoorSysSpeed kind;
    };
    const Case cases[] = {
        {"COM2:", "38400", 1, 38400, DoorSysSpeed::number},
        {"COM1:", "n", 0, 19200, DoorSysSpeed::line_2},      // the speed of line 2
        {"COM1:", "Y", 0, 19200, DoorSysSpeed::fixed},
        {"COM3:", "38400 N", 2, 19200, DoorSysSpeed::line_2},  // N before Y
        {"COM0:", "38400", door_no_port, 0, DoorSysSpeed::number},
        {"COM0:", "N", door_no_port, 0, DoorSysSpeed::line_2},
        {"COM0:", "Y", door_no_port, 0, DoorSysSpeed::fixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line1) + " " + c.line5);
        Lines lines = door_sys_31();
        lines[0] = c.line1;
        lines[4] = c.line5;
        ASSERT_TRUE(read_file("DOOR.SYS", crlf(lines)));
        EXPECT_EQ(door.port_number, c.port);
        EXPECT_EQ(door.baud_rate, c.baud);
        EXPECT_EQ(door_rt.drop_file.speed, c.kind);
    }

    // A restarted session reads a speed again: the kind of the last read goes.
    Lines lines = door_sys_31();
    lines[4] = "N";
    ASSERT_TRUE(read_file("DOOR.SYS", crlf(lines)));
    lines[4] = "38400";
    write("DOOR.SYS", crlf(lines));
    ASSERT_TRUE(door_read_drop_file());
    EXPECT_EQ(door_rt.drop_file.speed, DoorSysSpeed::number);
    EXPECT_EQ(door.baud_rate, 38400u);
}

TEST_F(ReadTest, DoorSysLine20Terminal)
{
    struct Case {
        const char* text;
        uint8_t rip, ansi;
    };
    for (Case c : {Case{"RIP", 1, 1}, Case{"rip", 1, 1}, Case{"GR", 0, 1}, Case{"NG", 0, 0}, Case{"", 0, 0}}) {
        Lines lines = door_sys_31();
        lines[19] = c.text;
        ASSERT_TRUE(read_file("DOOR.SYS", crlf(lines)));
        EXPECT_EQ(door.user_rip, c.rip) << c.text;
        EXPECT_EQ(door.user_ansi, c.ansi) << c.text;
    }
}

TEST_F(ReadTest, DoorSysLines23And24)
{
    // Line 24 continued over lines with commas: slot 10 keeps the first line
    // without one, and the line after it is line 25.
    Lines lines = door_sys_52();
    lines[23] = "1,2,3,";
    lines.insert(lines.begin() + 24, {"4,5", "6"});
    ASSERT_TRUE(read_file("DOOR.SYS", crlf(lines)));
    EXPECT_EQ(slot(10), "6\n");
    EXPECT_STREQ(door.user_expiry_date, "12/31/99");
    EXPECT_EQ(door.info_type, info_door_sys_52);

    // A list that never ends fails, without a hang.
    Lines endless = door_sys_31();
    for (size_t i = 23; i < endless.size(); ++i) endless[i] = "1,2";
    EXPECT_FALSE(read_file("DOOR.SYS", crlf(endless)));

    // Line 23 longer than its slot is still one line: the slot holds its
    // first 79 characters, and the next line is line 24.
    lines = door_sys_31();
    lines[22] = std::string(200, 'C');
    ASSERT_TRUE(read_file("DOOR.SYS", crlf(lines)));
    EXPECT_EQ(slot(9), std::string(79, 'C'));
    EXPECT_EQ(slot(10), "1\n");
    EXPECT_EQ(door.user_record_number, 42);
}

TEST_F(ReadTest, DoorSysShortForm)
{
    ASSERT_TRUE(read_file("DOOR.SYS", crlf({"JOHN DOE", "0", "2400", "30", "GR"})));
    EXPECT_EQ(door.info_type, info_door_sys_short);
    EXPECT_STREQ(door.user_name, "John Doe");
    EXPECT_EQ(door.port_number, door_no_port);
    EXPECT_EQ(door.baud_rate, 0u);
    EXPECT_EQ(door.user_time_left, 30);
    EXPECT_EQ(door.user_ansi, 1);

    ASSERT_TRUE(read_file("DOOR.SYS", crlf({"JOHN DOE", "2", "2400", "30", "M"})));
    EXPECT_EQ(door.port_number, 1);
    EXPECT_EQ(door.baud_rate, 2400u);
    EXPECT_EQ(door.user_ansi, 0);
    EXPECT_FALSE(read_file("DOOR.SYS", crlf({"JOHN DOE", "2", "2400", "30"})));
}

TEST_F(ReadTest, ChainTxt)
{
    Lines lines = chain_txt();
    lines[15] = "1200.00";
    ASSERT_TRUE(read_file("CHAIN.TXT", crlf(lines)));
    EXPECT_EQ(door.info_type, info_chain_txt);
    EXPECT_EQ(door.user_time_left, 20);
    EXPECT_EQ(door.user_record_number, 42);
    EXPECT_STREQ(door.user_alias, "Johnny");
    EXPECT_STREQ(door.user_name, "John Doe");
    EXPECT_STREQ(door.user_callsign, "Jdoe");
    EXPECT_EQ(door.user_sex, 'M');
    EXPECT_STREQ(door.user_last_date, "01/15/26");
    EXPECT_EQ(door.user_screen_width, 80);
    EXPECT_EQ(door.user_screen_length, 24);
    EXPECT_EQ(door.chain_line12, 1);
    EXPECT_EQ(door.user_ansi, 1);
    EXPECT_EQ(door.baud_rate, 19200u);
    EXPECT_EQ(door.port_number, 1);
    EXPECT_STREQ(door.user_password, "Secret");
    EXPECT_EQ(slot(2), "1234\n");
    EXPECT_EQ(slot(12), "5\n");

    lines[19] = "KB";
    lines[20] = "0";
    ASSERT_TRUE(read_file("CHAIN.TXT", crlf(lines)));
    EXPECT_EQ(door.baud_rate, 0u);
    EXPECT_EQ(door.port_number, door_no_port);
}

TEST_F(ReadTest, SfdoorsDat)
{
    ASSERT_TRUE(read_file("SFDOORS.DAT", crlf(sfdoors_dat(true))));
    EXPECT_EQ(door.info_type, info_sfdoors);
    EXPECT_STREQ(door.login_time, "10:00");
    EXPECT_STREQ(door.user_name, "John Doe");
    EXPECT_EQ(door.baud_rate, 19200u);
    EXPECT_EQ(door.port_number, 1);
    EXPECT_EQ(door.user_time_left, 45);
    EXPECT_EQ(door.user_ansi, 1);
    EXPECT_EQ(door.sysop_next, 0);
    EXPECT_EQ(door.error_correcting, 1);
    EXPECT_EQ(door.xi_word_b, 2);
    EXPECT_EQ(door.node_number, 3);
    EXPECT_EQ(door.user_download_kb, 400u);
    EXPECT_STREQ(door.user_location, "Springfield");
    EXPECT_EQ(slot(15), "extra\n");

    ASSERT_TRUE(read_file("SFDOORS.DAT", crlf(sfdoors_dat(false))));
    EXPECT_EQ(slot(15), "");
    EXPECT_FALSE(read_file("SFDOORS.DAT", crlf(sfdoors_dat(false), 31)));
}

TEST_F(ReadTest, DorinfoAndCallinfo)
{
    ASSERT_TRUE(read_file("DORINFO1.DEF", crlf(dorinfo_def())));
    EXPECT_EQ(door.info_type, info_dorinfo);
    EXPECT_STREQ(door.system_name, "My BBS");
    EXPECT_STREQ(door.sysop_name, "Jane Smith");
    EXPECT_STREQ(door.user_name, "John Doe");
    EXPECT_STREQ(door.user_location, "Springfield");
    EXPECT_EQ(door.port_number, 1);
    EXPECT_EQ(door.baud_rate, 19200u);
    EXPECT_EQ(door.user_ansi, 1);
    EXPECT_EQ(door.user_security, 30);
    EXPECT_EQ(door.user_time_left, 45);

    // Empty last names add nothing; COM0 is a local session.
    Lines lines = dorinfo_def();
    lines[2] = "";
    lines[3] = "COM0";
    lines[7] = "";
    lines[9] = "0";
    ASSERT_TRUE(read_file("DORINFO1.DEF", crlf(lines)));
    EXPECT_STREQ(door.sysop_name, "Jane");
    EXPECT_STREQ(door.user_name, "John");
    EXPECT_EQ(door.baud_rate, 0u);
    EXPECT_EQ(door.user_ansi, 0);

    ASSERT_TRUE(read_file("CALLINFO.BBS", crlf(callinfo_bbs())));
    EXPECT_EQ(door.info_type, info_callinfo);
    EXPECT_STREQ(door.user_name, "John Doe");
    EXPECT_STREQ(door.user_location, "Springfield");
    EXPECT_EQ(door.user_security, 30);
    EXPECT_EQ(door.user_time_left, 45);
    EXPECT_EQ(door.user_ansi, 0);
    EXPECT_STREQ(door.user_password, "Secret");
    EXPECT_STREQ(door.user_home_phone, "555-123-4567");
    EXPECT_EQ(door.user_screen_length, 24);
    EXPECT_EQ(door.port_number, 1);
    EXPECT_EQ(door.baud_rate, 19200u);
}

TEST_F(ReadTest, Door32Sys)
{
    ASSERT_TRUE(read_file("DOOR32.SYS", crlf(door32_sys())));
    EXPECT_EQ(door.info_type, info_door32);
    EXPECT_EQ(door_rt.door32_comm_type, door32_comm_telnet);
    EXPECT_EQ(door_rt.door32_handle, 5);
    EXPECT_EQ(door.baud_rate, 38400u);
    EXPECT_EQ(door.port_number, 0);
    EXPECT_STREQ(door.system_name, "Mystic BBS v1.12");
    EXPECT_EQ(door.user_record_number, 42u);
    EXPECT_STREQ(door.user_name, "John Doe");
    EXPECT_STREQ(door.user_alias, "Johnny");
    EXPECT_EQ(door.user_security, 30);
    EXPECT_EQ(door.user_time_left, 45);
    EXPECT_EQ(door.user_ansi, 1);
    EXPECT_EQ(door.node_number, 3);

    struct Case {
        const char* type;
        const char* speed;
        const char* emulation;
        uint8_t comm;
        uint32_t baud;
        uint8_t ansi, avatar, rip;
    };
    const Case cases[] = {
        {"0", "38400", "0", door32_comm_local, 0, 0, 0, 0},     // a local session
        {"1", "0", "2", door32_comm_serial, 38400, 1, 1, 0},    // a remote speed is never 0
        {"2", "115200", "3", door32_comm_telnet, 115200, 1, 0, 1},
        {"7", "2400", "4", door32_comm_local, 0, 1, 0, 0},      // an unknown type is local
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Lines lines = door32_sys();
        lines[0] = c.type;
        lines[2] = c.speed;
        lines[9] = c.emulation;
        ASSERT_TRUE(read_file("DOOR32.SYS", crlf(lines)));
        EXPECT_EQ(door_rt.door32_comm_type, c.comm);
        EXPECT_EQ(door.baud_rate, c.baud);
        EXPECT_EQ(door.user_ansi, c.ansi);
        EXPECT_EQ(door.user_avatar, c.avatar);
        EXPECT_EQ(door.user_rip, c.rip);
    }
    EXPECT_FALSE(read_file("DOOR32.SYS", crlf(door32_sys(), 10)));
}

// The DOOR32.SYS handle becomes the line unless DOOR_LINE names one.
TEST_F(ReadTest, Door32SysLine)
{
    struct Case {
        const char* type;
        const char* door_line;  // set before, or null
        const char* expected;   // DOOR_LINE after, or null
    };
    const Case cases[] = {
        {"2", nullptr, "telnet:5"},
        {"1", nullptr, "fd:5"},
        {"0", nullptr, nullptr},
        {"2", "stdio", "stdio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        unsetenv("DOOR_LINE");
        if (c.door_line) setenv("DOOR_LINE", c.door_line, 1);
        Lines lines = door32_sys();
        lines[0] = c.type;
        ASSERT_TRUE(read_file("DOOR32.SYS", crlf(lines)));
        door_line_from_drop_file();
        const char* line = getenv("DOOR_LINE");
        if (c.expected) {
            EXPECT_STREQ(line, c.expected);
        } else {
            EXPECT_EQ(line, nullptr);
        }
    }
    // No DOOR32.SYS, no line chosen.
    unsetenv("DOOR_LINE");
    ASSERT_TRUE(read_file("DOOR.SYS", crlf(door_sys_31())));
    door_line_from_drop_file();
    EXPECT_EQ(getenv("DOOR_LINE"), nullptr);
}

// Numbers: leading blanks and a sign, 32 bits; a narrower field takes the
// low part.
TEST_F(ReadTest, NumbersTooLargeOrNegative)
{
    Lines lines = door_sys_52();
    lines[3] = "  70000";       // node, 16 bits
    lines[14] = "-5";           // security, 16 bits
    lines[15] = "-2";           // calls
    lines[18] = "99999999999";  // time left
    lines[25] = "70000";        // record number
    lines[27] = "150000";       // uploads
    lines[4] = "4294967297";    // speed, 32 bits
    lines[51] = "2000000000";   // messages posted
    ASSERT_TRUE(read_file("DOOR.SYS", crlf(lines)));
    EXPECT_EQ(door.node_number, 70000 & 0xFFFF);
    EXPECT_EQ(door.user_security, 65531);
    EXPECT_EQ(door.user_calls, 0xFFFFFFFEu);
    EXPECT_EQ(door.user_time_left, INT32_MAX);  // held, not wrapped
    EXPECT_EQ(door.user_record_number, 70000u);
    EXPECT_EQ(door.user_uploads, 150000u);
    EXPECT_EQ(door.baud_rate, 1u);
    EXPECT_EQ(door.user_messages_posted, 2000000000u);
}

// COM10: to COM99: are the full form as well.
TEST_F(ReadTest, DoorSysTwoDigitPorts)
{
    for (const char* port : {"COM10:", "COM99:"}) {
        Lines lines = door_sys_52();
        lines[0] = port;
        ASSERT_TRUE(read_file("DOOR.SYS", crlf(lines))) << port;
        EXPECT_EQ(door.info_type, info_door_sys_52) << port;
        EXPECT_EQ(door.port_number, std::atoi(port + 3) - 1) << port;
        EXPECT_EQ(door.baud_rate, 19200u) << port;
    }
}

// Long lines: a line longer than its field goes on as the next line, and no
// field overflows.
TEST_F(ReadTest, LongLinesNeverOverflow)
{
    struct Format {
        const char* name;
        Lines lines;
    };
    const Format formats[] = {
        {"DOOR.SYS", door_sys_52()},     {"CHAIN.TXT", chain_txt()},
        {"SFDOORS.DAT", sfdoors_dat(true)}, {"DORINFO1.DEF", dorinfo_def()},
        {"CALLINFO.BBS", callinfo_bbs()},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        Lines lines = f.lines;
        for (size_t i = 1; i < lines.size(); ++i) lines[i] = std::string(1000, char('a' + i % 26));
        read_file(f.name, crlf(lines));
        EXPECT_LT(std::strlen(door.user_name), sizeof door.user_name);
        EXPECT_LT(std::strlen(door.user_comment), sizeof door.user_comment);
        for (char* s : door.line_slots) EXPECT_LE(std::strlen(s), 79u);
    }
    // A long line is one line, cut to its field: a name line of 258
    // characters, a callsign of 15 and a password of 20 in CHAIN.TXT.
    Lines lines = door_sys_31();
    lines[9] = std::string(254, 'X') + "REST";
    ASSERT_TRUE(read_file("DOOR.SYS", crlf(lines)));
    EXPECT_EQ(std::string(door.user_name), "X" + std::string(34, 'x'));
    EXPECT_STREQ(door.user_location, "Springfield, IL");
    EXPECT_STREQ(door.user_home_phone, "555-123-4567");
    lines = chain_txt();
    lines[3] = "CALLSIGN1234567";
    lines[22] = "PASSWORD123456789012";
    ASSERT_TRUE(read_file("CHAIN.TXT", crlf(lines)));
    EXPECT_STREQ(door.user_callsign, "Callsign123");
    EXPECT_STREQ(door.user_password, "Password123456");
    EXPECT_EQ(slot(2), "1234\n");
}

// Every format cut at every line and at every byte; binary bytes. Success
// exactly when the required lines are there, and never a crash or a hang.
TEST_F(ReadTest, CutAndBinaryInput)
{
    struct Format {
        const char* name;
        Lines lines;
        size_t required;
    };
    const Format formats[] = {
        {"DOOR.SYS", door_sys_52(), 31},        {"CHAIN.TXT", chain_txt(), 30},
        {"SFDOORS.DAT", sfdoors_dat(true), 32}, {"DORINFO1.DEF", dorinfo_def(), 12},
        {"CALLINFO.BBS", callinfo_bbs(), 31},
    };
    std::mt19937 random(7);
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        for (size_t count = 0; count <= f.lines.size(); ++count)
            EXPECT_EQ(read_file(f.name, crlf(f.lines, count)), count >= f.required) << count;
        std::string whole = crlf(f.lines);
        for (size_t cut = 0; cut <= whole.size(); ++cut) read_file(f.name, whole.substr(0, cut));
        for (int round = 0; round < 50; ++round) {
            std::string bytes = whole;
            for (int flips = 0; flips < 20; ++flips) bytes[random() % bytes.size()] = char(random());
            read_file(f.name, bytes);
            std::string noise(random() % 3000, '\0');
            for (char& c : noise) c = char(random());
            read_file(f.name, noise);
            for (char* s : door.line_slots) EXPECT_LE(std::strlen(s), 79u);
        }
    }
}

TEST_F(ReadTest, CtrlZEndsTheFile)
{
    std::string bytes = crlf(door_sys_31(), 20) + "\x1A" + crlf(door_sys_31()).substr(0);
    EXPECT_FALSE(read_file("DOOR.SYS", bytes));
}

// A drop file larger than any real one (1 MiB), or with a line longer than
// 64 KiB, is refused whole, in every format; a sparse file of 10 GB is
// refused without being read.
TEST_F(ReadTest, OversizedFilesAndLinesAreRefused)
{
    const char* names[] = {"DOOR.SYS", "CHAIN.TXT", "SFDOORS.DAT", "DORINFO1.DEF", "CALLINFO.BBS", "DOOR32.SYS"};
    const Lines formats[] = {door_sys_52(), chain_txt(), sfdoors_dat(true), dorinfo_def(), callinfo_bbs(),
                             door32_sys()};
    for (size_t f = 0; f < std::size(names); ++f) {
        SCOPED_TRACE(names[f]);
        std::string whole = crlf(formats[f]);
        struct Case {
            std::string bytes;
            bool read;
        };
        const Case cases[] = {
            {whole + std::string(65536, 'x') + "\r\n", true},            // a line of 64 KiB after the last
            {whole + std::string(65537, 'x') + "\r\n", false},           // one byte more
            {whole + std::string(65537, 'x'), false},                    // without its line end
            {whole + std::string(1024 * 1024 - whole.size(), '\n'), true},  // 1 MiB exactly
            {whole + std::string(1024 * 1024 - whole.size() + 1, '\n'), false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.bytes.size());
            EXPECT_EQ(read_file(names[f], c.bytes), c.read);
        }
        // Past the end-of-file mark nothing counts.
        EXPECT_TRUE(read_file(names[f], whole + "\x1A" + std::string(70000, 'x')));
    }
    write("DOOR.SYS", crlf(door_sys_52()));
    ASSERT_EQ(truncate(path("DOOR.SYS").c_str(), int64_t(10) << 30), 0);
    fresh_control();
    use_bbs_dir("DOOR.SYS");
    EXPECT_FALSE(door_read_drop_file());
}

}  // namespace
}  // namespace drop_test
