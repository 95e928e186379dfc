// The configuration file: value forms, the line scanner, every keyword
// through a real start-up, the custom drop file, and hostile files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "door/config.h"
#include "door/config_scanner.h"
#include "door/control.h"
#include "door/init.h"
#include "door/runtime.h"
#include "tests/support/session_fixture.h"

using namespace vesk;

namespace {

TEST(ConfigValueForms, NumbersHexAndYesNo)
{
    // The sign does not count: the digits after it are read, and reading stops at the first
    // character past them. Text without digits gives 0.
    EXPECT_EQ(door_parse_number("-2"), 2u);
    EXPECT_EQ(door_parse_number("abc"), 0u);
    EXPECT_EQ(door_parse_number("  12x34"), 12u);
    EXPECT_EQ(door_parse_number("4294967295"), 4294967295u);
    EXPECT_EQ(door_parse_hex("3F8"), 0x3F8);
    EXPECT_EQ(door_parse_hex("F8"), 8);  // everything before the first decimal digit is skipped
    // The leading 0 starts the number and the x ends it, so a 0x prefix turns the value into 0.
    EXPECT_EQ(door_parse_hex("0x2f8"), 0);
    EXPECT_EQ(door_parse_hex("2f8"), 0x2F8);
    // The first character after blanks decides, in capitals or not: 1, Y, T and G mean yes. The
    // other values here, an empty one included, mean no.
    for (const char* yes : {"1", "Yes", "y", "true", "T", " g"}) EXPECT_EQ(door_parse_bool(yes), 1) << yes;
    for (const char* no : {"", "0", "no", "false", "x", "N"}) EXPECT_EQ(door_parse_bool(no), 0) << no;
}

TEST(ConfigValueForms, TimesKeepTheirPosition)
{
    // The caller's pointer moves on with each call. The first call reads 9 and 30 and stops at the
    // blank, so the second starts with 21:15.
    const char* p = "  9:30 21:15";
    DoorTimeParts a = door_parse_time(&p);
    DoorTimeParts b = door_parse_time(&p);
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(a.part[0], 9);
    EXPECT_EQ(a.part[1], 30);
    EXPECT_EQ(b.count, 2);
    EXPECT_EQ(b.part[0], 21);
    EXPECT_EQ(b.part[1], 15);
    EXPECT_EQ(*p, '\0');

    p = "1.2,3;4";
    // The mark after the third number is consumed too, which leaves the pointer on the 4.
    DoorTimeParts c = door_parse_time(&p);
    EXPECT_EQ(c.count, 3);
    EXPECT_EQ(c.part[2], 3);
    EXPECT_STREQ(p, "4");  // at most three numbers

    p = "x12";
    // When no number is found, nothing is consumed and the count is 0.
    EXPECT_EQ(door_parse_time(&p).count, 0);
    EXPECT_STREQ(p, "x12");
}

struct ScannedLine {
    bool line;
    std::string keyword, value;
};

// Feeds bytes up to the first finished line and copies its two parts out of the scanner. The line
// flag stays false when the text ends without one.
ScannedLine scan(const std::string& bytes)
{
    ConfigLineScanner scanner;
    ScannedLine result{false, "", ""};
    for (char c : bytes)
        if (scanner.feed(static_cast<unsigned char>(c))) {
            result = {true, scanner.keyword, scanner.value};
            break;
        }
    return result;
}

TEST(ConfigLineScanner, SplitsKeywordAndValue)
{
    // A line ends at the line feed alone: a carriage return or NUL cuts the text, but what follows
    // up to the line feed is still consumed. The string with the NUL is given its length, 10,
    // since a plain literal would stop at the NUL. The keyword is put in capitals and cut at 32
    // characters, while blanks inside the value stay.
    struct Case {
        std::string bytes;
        bool line;
        const char* keyword;
        const char* value;
    } cases[] = {
        {"node 3 ; the third node\n", true, "NODE", "3"},
        {"; only a comment\n", false, "", ""},
        {"   \t \n", false, "", ""},
        {" \tSystemName \t  Vesk  BBS \t \n", true, "SYSTEMNAME", "Vesk  BBS"},
        {"NoFossil\n", true, "NOFOSSIL", ""},
        {"Node 4\r junk after the carriage return\n", true, "NODE", "4"},
        {std::string("Node 5\0 6\n", 10), true, "NODE", "5"},
        {std::string(40, 'k') + " v\n", true, "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK", "v"},
    };
    for (const Case& c : cases) {
        ScannedLine got = scan(c.bytes);
        EXPECT_EQ(got.line, c.line) << c.bytes;
        if (c.line) {
            EXPECT_EQ(got.keyword, c.keyword) << c.bytes;
            EXPECT_EQ(got.value, c.value) << c.bytes;
        }
    }
}

TEST(ConfigLineScanner, LongLineCountsItsFirst256Characters)
{
    ConfigLineScanner scanner;
    // The keyword and its blank use 11 of the 256 characters, which leaves 245 for the value. The
    // rest, with Node 9 in it, is dropped and must not come out as a second line.
    std::string line = "SystemName " + std::string(300, 'A') + " Node 9\n";
    int lines = 0;
    for (char c : line) lines += scanner.feed(static_cast<unsigned char>(c));
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(std::string(scanner.value), std::string(256 - 11, 'A'));
}

class ConfigFileTest : public StartUpTest {
protected:
    // Starts a local session whose configuration file holds the text.
    void start(const std::string& text, const char* name = "VESK.CFG")
    {
        // The text goes into VESK.CFG whatever name is given, so another name tests how the file
        // is searched for.
        write_file("VESK.CFG", text);
        door.config_reader = door_read_config;
        door.config_file_name = name;
        door.local_mode = 1;
        door_init();
    }
};

TEST_F(ConfigFileTest, EveryKeywordSetsItsField)
{
    // The checks are functions because they must read the session after start has run. Some values
    // are derived: a local session has 60 minutes, so a limit of 20 leaves 20 and withholds 40;
    // bright blue on cyan is 8 + 1 + 3 * 16 = 0x39; timeouts of 0 and 32768 fall back to 200. In a
    // local session the sysop and system names also serve as the user's name and location.
    struct Case {
        const char* line;
        std::function<bool()> holds;
    } cases[] = {
        {"Node 7", [] { return door.node_number == 7; }},
        {"node 3 ; the third node", [] { return door.node_number == 3; }},
        {"Node -2", [] { return door.node_number == 2; }},
        {"BBSDir /bbs/node1", [] { return !std::strcmp(door.bbs_dir, "/bbs/node1"); }},
        {"LogFileName VESK.LOG", [] { return !std::strcmp(door.log_file_name, "VESK.LOG"); }},
        {"DisableLogging", [] { return door.logging_disabled == 1; }},
        {"MaximumDoorTime 20", [] { return door.user_time_left == 20 && door.time_withheld == 40; }},
        {"SysopName Ann Smith",
         [] { return !std::strcmp(door.sysop_name, "Ann Smith") && !std::strcmp(door.user_name, "Ann Smith"); }},
        {"SystemName   Vesk BBS  \t ",
         [] { return !std::strcmp(door.system_name, "Vesk BBS") && !std::strcmp(door.user_location, "Vesk BBS"); }},
        {"SwappingDisable", [] { return door.swapping_disabled == 1; }},
        {"SwappingDir C:\\SWAP", [] { return !std::strcmp(door.swapping_dir, "C:\\SWAP"); }},
        {"SwappingNoEMS", [] { return door.swapping_no_ems == 1; }},
        {"LockedBPS 19200", [] { return door_rt.locked_baud == 19200; }},
        {"LockedBPS 1", [] { return door_rt.locked_baud == 1; }},
        {"SerialPort 2", [] { return door_rt.forced_port == 2; }},
        {"InactivityTimeout 300", [] { return door.inactivity_timeout == 300; }},
        {"InactivityTimeout 0", [] { return door.inactivity_timeout == 200; }},
        {"InactivityTimeout 32768", [] { return door.inactivity_timeout == 200; }},
        {"PageDuration 20", [] { return door.page_duration == 20; }},
        {"ChatUserColour bright blue on cyan", [] { return door.chat_user_colour == 0x39; }},
        {"ChatSysopColour red", [] { return door.chat_sysop_colour == 0x04; }},
        {"FileListTitleColour green", [] { return door.file_list_title_colour == 0x02; }},
        {"FileListNameColour green", [] { return door.file_list_name_colour == 0x02; }},
        {"FileListSizeColour green", [] { return door.file_list_size_colour == 0x02; }},
        {"FileListDescriptionColour green", [] { return door.file_list_description_colour == 0x02; }},
        {"FileListOfflineColour green", [] { return door.file_list_offline_colour == 0x02; }},
        {"PagePromptColour green", [] { return door.page_prompt_colour == 0x02; }},
        {"PopupMenuTitleColour green", [] { return door.popup_title_colour == 0x02; }},
        {"PopupMenuBorderColour green", [] { return door.popup_border_colour == 0x02; }},
        {"PopupMenuTextColour green", [] { return door.popup_text_colour == 0x02; }},
        {"PopupMenuKeyColour green", [] { return door.popup_key_colour == 0x02; }},
        {"PopupMenuHighlightColour green", [] { return door.popup_highlight_colour == 0x02; }},
        {"PopupMenuHighKeyColour green", [] { return door.popup_highkey_colour == 0x02; }},
        {"Personality PCBoard", [] { return !std::strcmp(door_rt.personality_name, "PCBoard"); }},
        {"NoFossil", [] { return door.fossil_disabled == 1; }},
        {"PortAddress 3F8", [] { return door.port_address == 0x3F8; }},
        {"PortAddress F8", [] { return door.port_address == 8; }},
        {"PortIRQ 5", [] { return door.port_irq == 5; }},
        {"ReceiveBuffer 4096", [] { return door.receive_buffer_size == 4096; }},
        {"TransmitBuffer 2048", [] { return door.transmit_buffer_size == 2048; }},
        {"NoFIFO", [] { return door.fifo_disabled == 1; }},
        {"FIFOTriggerSize 8", [] { return door.fifo_trigger_size == 8; }},
        {"MondayPagingHours 9:30 21:15", [] { return door.paging_start == 1440 && door.paging_end == 1440; }},
        {"ThursdayPagingHours 8:00 9:45", [] { return door.paging_start == 480 && door.paging_end == 585; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The line ends in CR LF here, so a carriage return left in a text value would show up.
        start(std::string(c.line) + "\r\n");
        EXPECT_EQ(door.last_error, 0);
        EXPECT_TRUE(c.holds());
        // Without a new session, a field set by one line would still hold for the next, and a
        // keyword that did nothing could pass.
        fresh_session();
    }
}

TEST_F(ConfigFileTest, TodaysPagingHoursOnATuesday)
{
    // Start-up picks the paging hours by the clock's weekday, so the time is set before start.
    // Monday's hours must not apply; 9:30 is 9 * 60 + 30 = 570 and 21:15 is 1275.
    clock.set_seconds(1767225600 + 5 * 86400);  // 2026-01-06
    start("MondayPagingHours 1:00 2:00\nTuesdayPagingHours 9:30 21:15\n");
    EXPECT_EQ(door.paging_start, 570);
    EXPECT_EQ(door.paging_end, 1275);
}

TEST_F(ConfigFileTest, LaterLinesOverrideAndTheLineHookSeesEveryLine)
{
    // The string is static so that the lambda can reach it without a capture. It would keep its
    // content if the test ran again in one process, so it is cleared first.
    static std::string seen;
    seen.clear();
    door.config_line_hook = [](const char* keyword, const char* value) {
        seen += std::string(keyword) + "=" + value + "|";
    };
    start("Node 3\n; comment\nUnknownWord some value\nnode 5\n");
    EXPECT_EQ(door.node_number, 5);
    // The hook gets keywords in capitals, unknown ones included, but no comment lines.
    EXPECT_EQ(seen, "NODE=3|UNKNOWNWORD=some value|NODE=5|");
}

TEST_F(ConfigFileTest, ApplicationWordsReplaceKeywords)
{
    // A replaced word no longer works in its old form, so Node 5 is ignored and the node is 4. The
    // word at index 1 was not replaced and keeps its default.
    std::strcpy(door.config_keywords[0], "Knoten");
    std::strcpy(door.config_keywords[3], "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF");  // 32 letters
    start("Node 5\nknoten 4\nABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN x.log\n");
    EXPECT_EQ(door.node_number, 4);
    EXPECT_STREQ(door.log_file_name, "x.log");  // a 40-letter keyword compared by its first 32
    EXPECT_STREQ(door.config_keywords[1], "BBSDIR");
}

TEST_F(ConfigFileTest, FileNameFallbacks)
{
    write_file("door.cfg", "Node 9\n");
    door.config_reader = door_read_config;
    door.local_mode = 1;
    door_init();
    EXPECT_EQ(door.node_number, 9);  // door.cfg without a name

    fresh_session();
    // The directory does not exist, so the file is looked for by its bare name in the current
    // directory.
    start("Node 6\n", "C:\\NO_SUCH_DIR\\VESK.CFG");
    EXPECT_EQ(door.node_number, 6);
    EXPECT_EQ(door.last_error, 0);

    fresh_session();
    start("Node 6\n", "MISSING.CFG");
    // A missing file is reported in last_error, but the session still starts, with its defaults.
    // VESK.CFG holds Node 6 here and is not used in its place.
    EXPECT_EQ(door.last_error, error_no_file);
    EXPECT_EQ(door.node_number, 1);
    EXPECT_TRUE(door_rt.runtime_started);
    EXPECT_EQ(door.inactivity_timeout, 200);
}

// A UTF-8 byte-order mark before the first keyword is skipped; bytes that
// only begin like one stay part of the line.
TEST_F(ConfigFileTest, ByteOrderMarkIsSkipped)
{
    struct Case {
        std::string head;
        int node;
    } cases[] = {{"\xEF\xBB\xBF", 6}, {"", 6}, {"\xEF\xBB", 1}, {"\xEF", 1}, {"\xEF\xBB\xBF\xEF\xBB\xBF", 1}};
    // An incomplete mark, or a second one, becomes part of the keyword. That line is then unknown
    // and the node stays 1, while PortIRQ on the next line still counts.
    for (const Case& c : cases) {
        fresh_session();
        start(c.head + "Node 6\nPortIRQ 5\n");
        EXPECT_EQ(door.node_number, c.node) << testing::PrintToString(c.head);
        EXPECT_EQ(door.port_irq, 5);
    }
    fresh_session();
    start("\xEF\xBB\xBF");  // the mark alone
    EXPECT_EQ(door.node_number, 1);
}

TEST_F(ConfigFileTest, HostileFilesAreReadSafely)
{
    std::string text = "Node 4\n";
    text += std::string(256, 'x') + "Node 9\n";                    // the rest of a long line is skipped
    text += "SystemName " + std::string(100000, 'A') + "\n";        // a 100 KB line
    // 37 is odd, so i * 37 + 11 runs through all 256 byte values, line feeds and NULs among them.
    // 0x1A is replaced because Ctrl-Z can mark the end of a text, and the PortIRQ line after the
    // noise has to be reached.
    for (int i = 0; i < 20000; ++i) text += char((i * 37 + 11) % 256 == 0x1A ? 0 : (i * 37 + 11) % 256);
    text += "\nPortIRQ 7\n";
    start(text);
    EXPECT_EQ(door.node_number, 4);
    EXPECT_EQ(door.port_irq, 7);
    EXPECT_EQ(std::string(door.system_name), std::string(39, 'A'));
}

TEST_F(ConfigFileTest, DoorDirChangesDirectoryAfterStartUp)
{
    std::filesystem::create_directory(dir / "work");
    start("DoorDir work\\\n");
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir / "work"));
    EXPECT_EQ(door_rt.saved_directory, std::filesystem::canonical(dir).string());
}

class CustomDropFileTest : public ConfigFileTest {
protected:
    // Unlike start, this leaves local_mode alone, because a session that is local before
    // CustomFileName is read ignores the custom file.
    void start_custom(const std::string& config, const std::string& custom)
    {
        write_file("CUSTOM.DAT", custom);
        write_file("VESK.CFG", config);
        door.config_reader = door_read_config;
        door.config_file_name = "VESK.CFG";
        door_init();
    }
};

TEST_F(CustomDropFileTest, LineKindsApplyInOrder)
{
    // Configuration lines and custom file lines pair up by position, so an unknown kind must still
    // consume its line; otherwise city would get the wrong text.
    start_custom(
        "CustomFileName CUSTOM.DAT\n"
        "CustomFileLine UserName\n"
        "CustomFileLine UserLastName\n"
        "CustomFileLine MinutesLeft\n"
        "CustomFileLine SecondsLeft\n"
        "CustomFileLine HoursLeft\n"
        "CustomFileLine ComPort\n"
        "CustomFileLine NoSuchKind\n"
        "CustomFileLine city\n"
        "CustomFileLine ScreenClearing\n"
        "CustomFileLine Security\n"
        "CustomFileLine ModemBPS\n",
        "JOHN SMITH\ndoe\n1:30\n3600\n2\n2\nconsumed\nnew york\nno\n50\n115200\n");
    EXPECT_EQ(door.info_type, info_custom);
    EXPECT_STREQ(door.user_name, "John Smith Doe");
    // Time lines add up: 1:30 is 90 minutes, 3600 seconds are 60 and 2 hours are 120.
    EXPECT_EQ(door.user_time_left, 90 + 60 + 120);
    // ComPort counts from 1 and is stored one lower, whereas a FossilPort value is stored as
    // given.
    EXPECT_EQ(door.port_number, 1);
    EXPECT_STREQ(door.user_location, "New York");
    EXPECT_EQ(door.user_attribute & 0x02, 0);
    EXPECT_EQ(door.user_security, 50);
    EXPECT_EQ(door.baud_rate, 115200u);  // the whole speed, not its low 16 bits
    EXPECT_EQ(door.user_ansi, 1);
    EXPECT_EQ(door_rt.custom_info_stream, nullptr);  // closed after the file
}

TEST_F(CustomDropFileTest, EveryOtherLineKindSetsItsField)
{
    start_custom(
        "CustomFileName CUSTOM.DAT\n"
        "CustomFileLine FossilPort\n"
        "CustomFileLine UserFirstName\n"
        "CustomFileLine Alias\n"
        "CustomFileLine ANSI\n"
        "CustomFileLine AVATAR\n"
        "CustomFileLine RIP\n"
        "CustomFileLine PagePausing\n"
        "CustomFileLine ScreenLength\n"
        "CustomFileLine ScreenClearing\n"
        "CustomFileLine Node\n"
        "CustomFileLine SysopFirstName\n"
        "CustomFileLine SysopLastName\n"
        "CustomFileLine SystemName\n"
        "CustomFileLine Ignore\n"
        "CustomFileLine ModemBPS\n",
        "3\nann\n" + std::string(40, 'b') + "\nno\nyes\ntrue\nno\n40\nyes\n7\n" +
            std::string(38, 's') + "\njones\nthe BBS, as written\n9600\n2400\n");
    EXPECT_EQ(door.port_number, 3);
    EXPECT_STREQ(door.user_name, "Ann");
    EXPECT_EQ(std::strlen(door.user_alias), 35u);
    EXPECT_EQ(door.user_ansi, 0);
    EXPECT_EQ(door.user_avatar, 1);
    EXPECT_EQ(door.user_rip, 1);
    EXPECT_EQ(door.page_pausing, 0);
    EXPECT_EQ(door.user_screen_length, 40);
    EXPECT_EQ(door.user_attribute & 0x02, 0x02);
    EXPECT_EQ(door.node_number, 7);
    EXPECT_EQ(std::strlen(door.sysop_name), 39u);  // 38 kept, then a blank and the cut rest
    EXPECT_EQ(door.sysop_name[38], ' ');
    EXPECT_STREQ(door.system_name, "the BBS, as written");
    EXPECT_EQ(door.baud_rate, 2400u);  // the Ignore line consumed 9600
}

TEST_F(CustomDropFileTest, NamesAreCutAndTimeDefaults)
{
    start_custom(
        "CustomFileName CUSTOM.DAT\nCustomFileLine UserName\nCustomFileLine UserLastName\n",
        std::string(40, 'a') + "\nsurname\n");
    EXPECT_EQ(std::strlen(door.user_name), 35u);  // 34 kept, then one blank
    EXPECT_EQ(door.user_name[0], 'A');
    EXPECT_EQ(door.user_time_left, 30);  // no time line
    EXPECT_EQ(door.baud_rate, 0u);       // no port given
}

// The custom file read as text: CR LF ends a line as LF does, Ctrl-Z ends
// the text. One larger than 1 MiB is not taken; a DOOR.SYS beside it is.
TEST_F(CustomDropFileTest, LineEndsEndOfFileMarkAndSize)
{
    const std::string config = "CustomFileName CUSTOM.DAT\nCustomFileLine UserName\nCustomFileLine city\n"
                               "CustomFileLine Security\n";
    // The literal is split after the Ctrl-Z because 5 and 0 are hexadecimal digits and would join
    // the escape.
    start_custom(config, "Jane Roe\r\nBerlin\r\x1A" "50\r\n");
    EXPECT_EQ(door.info_type, info_custom);
    EXPECT_STREQ(door.user_name, "Jane Roe");
    EXPECT_STREQ(door.user_location, "Berlin\r");  // a CR alone is a character
    EXPECT_EQ(door.user_security, 1);             // after the mark: no line

    fresh_session();
    write_file("DOOR.SYS", "John Doe\r\n0\r\n0\r\n20\r\nG\r\n");
    write_file("CUSTOM.DAT", "");
    // The call grows the empty file to 1048577 bytes, one past the limit, without writing them
    // out. It needs an existing file, hence the write before it.
    ASSERT_EQ(truncate((dir / "CUSTOM.DAT").c_str(), 1024 * 1024 + 1), 0);
    write_file("VESK.CFG", config + "BBSDir " + dir.string() + "\n");
    door.config_reader = door_read_config;
    door.config_file_name = "VESK.CFG";
    door_init();
    EXPECT_EQ(door.info_type, info_door_sys_short);
    EXPECT_STREQ(door.user_name, "John Doe");
}

TEST_F(CustomDropFileTest, LocalModeBeforeOrAfterCustomFileName)
{
    // The order of lines matters: once LocalMode is set, CustomFileName has no effect, and the
    // defaults of Sysop and 60 minutes stay.
    start_custom("LocalMode\nCustomFileName CUSTOM.DAT\nCustomFileLine UserName\n", "Jane Roe\n");
    EXPECT_EQ(door.info_type, info_none);
    EXPECT_STREQ(door.user_name, "Sysop");  // the custom file was ignored
    EXPECT_EQ(door.user_time_left, 60);

    fresh_session();
    // The custom file is already chosen when LocalMode comes, so its name line is still used,
    // although the session counts as local.
    start_custom("CustomFileName CUSTOM.DAT\nLocalMode\nCustomFileLine UserName\n", "Jane Roe\n");
    EXPECT_EQ(door.info_type, info_none);  // a local session
    EXPECT_STREQ(door.user_name, "Jane Roe");
    EXPECT_EQ(door.user_time_left, 60);
}

}  // namespace
