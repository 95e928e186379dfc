// EXITINFO.BBS: the kind by file size, fields at their offsets, and the
// write-back of each kind, byte for byte when nothing changed.
#include <sys/stat.h>

#include <algorithm>

#include "door/runtime.h"
#include "platform/host/little_endian.h"
#include "session/status_line.h"
#include "tests/door/drop_file_fixture.h"

using namespace vesk;

namespace drop_test {
namespace {

class ExitinfoTest : public DropFileTest {
protected:
    // A record whose every byte is a valid length of any text and a valid
    // character (1 to 5), so that each field reads and writes back unchanged.
    static std::string pattern(size_t size)
    {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = char(1 + (i * 7 + i / 5) % 5);
        return bytes;
    }
    // Writes EXITINFO.BBS beside a DOOR.SYS session and reads it.
    void read_exitinfo(const std::string& bytes)
    {
        fresh_control();
        door.info_type = info_door_sys;
        std::snprintf(door.info_file_dir, sizeof door.info_file_dir, "%s", dir_.c_str());
        write("EXITINFO.BBS", bytes);
        door_read_exitinfo();
    }
    static void put16(std::string& bytes, size_t offset, uint16_t v)
    {
        le_put_u16(reinterpret_cast<uint8_t*>(&bytes[offset]), v);
    }
    static void put_text(std::string& bytes, size_t offset, const std::string& text)
    {
        bytes[offset] = char(text.size());
        bytes.replace(offset + 1, text.size(), text);
    }
};

TEST_F(ExitinfoTest, KindBySize)
{
    struct Case {
        size_t size;
        uint8_t type;
    };
    const Case cases[] = {{0, info_door_sys},       {451, info_door_sys},      {452, info_exitinfo_base},
                          {476, info_exitinfo_base}, {477, info_exitinfo_names}, {1492, info_exitinfo_names},
                          {1493, info_exitinfo_extended}, {2362, info_exitinfo_extended},
                          {2363, info_exitinfo_large}, {2000000, info_exitinfo_large}};
    for (Case c : cases) {
        SCOPED_TRACE(c.size);
        read_exitinfo(pattern(c.size));
        EXPECT_EQ(door.info_type, c.type);
        EXPECT_EQ(door.user_record_loaded, c.type == info_door_sys ? 0 : 1);
    }

    // Missing, or a directory of that name: nothing is read.
    fs::remove(path("EXITINFO.BBS"));
    fresh_control();
    door.info_type = info_door_sys;
    std::snprintf(door.info_file_dir, sizeof door.info_file_dir, "%s", dir_.c_str());
    door_read_exitinfo();
    EXPECT_EQ(door.user_record_loaded, 0);
    fs::create_directory(path("EXITINFO.BBS"));
    door_read_exitinfo();
    EXPECT_EQ(door.user_record_loaded, 0);
    EXPECT_EQ(door.info_type, info_door_sys);
    // A pipe would block the open for good.
    fs::remove(path("EXITINFO.BBS"));
    ASSERT_EQ(mkfifo(path("EXITINFO.BBS").c_str(), 0600), 0);
    door_read_exitinfo();
    EXPECT_EQ(door.user_record_loaded, 0);
}

// Written back unchanged: shorter files grow to their kind's record with
// zeros, longer ones keep their bytes past it.
TEST_F(ExitinfoTest, RoundTripsByteForByte)
{
    struct Case {
        size_t size, written;
    };
    for (Case c : {Case{452, 476}, Case{476, 476}, Case{477, 644}, Case{1493, 1493}, Case{2363, 2363},
                   Case{2000000, 2363}}) {
        SCOPED_TRACE(c.size);
        std::string original = pattern(c.size);
        read_exitinfo(original);
        ASSERT_EQ(door.user_record_loaded, 1);
        // The minutes left of the base record come from the text drop file,
        // which in this session agrees with EXITINFO.BBS.
        if (c.size < 2363) door.user_time_left = le_get_i16(reinterpret_cast<const uint8_t*>(&original[435]));
        door_write_back_drop_file();
        std::string expected = original;
        if (expected.size() < c.written) expected.resize(c.written, '\0');
        std::string back = read("EXITINFO.BBS");
        ASSERT_EQ(back.size(), expected.size());
        EXPECT_TRUE(back == expected) << "first difference at "
                                      << std::mismatch(back.begin(), back.end(), expected.begin()).first -
                                             back.begin();
        EXPECT_EQ(door_rt.exitinfo_base_record, nullptr);
        EXPECT_EQ(door_rt.exitinfo_extension, nullptr);
        EXPECT_EQ(door_rt.exitinfo_large_record, nullptr);
    }
}

TEST_F(ExitinfoTest, BaseRecordFields)
{
    std::string bytes(476, '\0');
    put16(bytes, 0, 38400);
    put_text(bytes, 6, "Last Caller");
    put_text(bytes, 241, "John Doe");
    bytes[277] = 26;  // a length beyond string[25]: empty
    bytes.replace(278, 5, "XXXXX");
    bytes[360] = 8 | 4;  // ANSI, page pausing
    bytes[392] = 2;      // AVATAR
    put16(bytes, 373, 100);
    put16(bytes, 375, 65535);
    put16(bytes, 435, 99);  // minutes left: not read
    put16(bytes, 445, 17);
    put_text(bytes, 459, "fifteen chars..");
    bytes[475] = 1;
    read_exitinfo(bytes);
    ASSERT_EQ(door.info_type, info_exitinfo_base);
    EXPECT_EQ(door.baud_rate, 38400u);
    EXPECT_STREQ(door.last_caller, "Last Caller");
    EXPECT_STREQ(door.user_name, "John Doe");
    EXPECT_STREQ(door.user_location, "");
    EXPECT_EQ(door.user_ansi, 8);
    EXPECT_NE(door.page_pausing, 0);
    EXPECT_EQ(door.user_avatar, 2);
    EXPECT_EQ(door.user_security, 100);
    EXPECT_EQ(door.user_calls, 65535u);
    EXPECT_EQ(door.user_time_left, 0);
    EXPECT_EQ(door.user_record_number, 17);
    EXPECT_STREQ(door.xi_459, "fifteen chars..");
    EXPECT_EQ(door.user_wants_chat, 1);

    // Back: minutes left at 435, the line speed read stays, texts cut.
    door.user_time_left = 12;
    door.baud_rate = 2400;
    std::snprintf(door.user_name, sizeof door.user_name, "%s", std::string(35, 'N').c_str());
    door.user_security = 0x1234;
    door_write_back_drop_file();
    std::string back = read("EXITINFO.BBS");
    ASSERT_EQ(back.size(), 476u);
    const auto* b = reinterpret_cast<const uint8_t*>(back.data());
    EXPECT_EQ(le_get_u16(b + 435), 12);
    EXPECT_EQ(le_get_u16(b + 0), 38400);
    EXPECT_EQ(b[241], 35);
    EXPECT_EQ(back.substr(242, 35), std::string(35, 'N'));
    EXPECT_EQ(le_get_u16(b + 373), 0x1234);
    EXPECT_EQ(b[277], 0);
    EXPECT_EQ(back.substr(278, 5), "XXXXX");  // bytes after a text stay
}

TEST_F(ExitinfoTest, NamesRecordCount)
{
    std::string bytes(644, '\0');
    bytes[454] = 3;
    for (int i = 0; i < 3; ++i) put_text(bytes, 455 + 9 * i, "NAME" + std::to_string(i));
    put_text(bytes, 635, "LAST");
    read_exitinfo(bytes);
    ASSERT_EQ(door.info_type, info_exitinfo_names);
    EXPECT_EQ(door.xi_names_count, 3);
    EXPECT_STREQ(door.xi_names[2], "NAME2");
    EXPECT_STREQ(door.xi_names[3], "LAST");

    // A count above the room of 20 entries is taken as 20.
    bytes[454] = char(200);
    for (int i = 0; i < 20; ++i) put_text(bytes, 455 + 9 * i, "N" + std::to_string(i));
    read_exitinfo(bytes);
    EXPECT_EQ(door.xi_names_count, 20);
    EXPECT_STREQ(door.xi_names[19], "N19");
    EXPECT_STREQ(door.xi_names[20], "LAST");
    door_write_back_drop_file();
    std::string back = read("EXITINFO.BBS");
    ASSERT_EQ(back.size(), 644u);
    EXPECT_EQ(uint8_t(back[454]), 20);
    EXPECT_EQ(back.substr(636, 4), "LAST");
}

TEST_F(ExitinfoTest, ExtendedRecordFields)
{
    std::string bytes(1493, '\0');
    put_text(bytes, 476 + 453, "Alias");
    put_text(bytes, 476 + 489, "A comment");
    bytes[476 + 623] = 7;
    bytes[476 + 707] = 1;  // sysop next
    put_text(bytes, 476 + 709 + 41 * 4, "fifth");
    read_exitinfo(bytes);
    ASSERT_EQ(door.info_type, info_exitinfo_extended);
    EXPECT_STREQ(door.user_alias, "Alias");
    EXPECT_STREQ(door.user_comment, "A comment");
    EXPECT_EQ(door.xi_word_a, 7);
    EXPECT_EQ(door.sysop_next, 1);
    EXPECT_STREQ(door.xi_texts40[4], "fifth");

    door.xi_word_a = 0x1208;  // the low byte goes back
    door_write_back_drop_file();
    std::string back = read("EXITINFO.BBS");
    EXPECT_EQ(back[476 + 623], 8);
    EXPECT_EQ(back.substr(476 + 454, 5), "Alias");
}

TEST_F(ExitinfoTest, LargeRecordFields)
{
    std::string bytes(2363, '\0');
    put16(bytes, 0, 38400);
    put_text(bytes, 507, "Alias");
    bytes[675] = 8;
    put16(bytes, 691, 255);
    put16(bytes, 1293, 45);
    bytes[2263] = 3;  // page 2
    bytes[2276] = 1;
    read_exitinfo(bytes);
    ASSERT_EQ(door.info_type, info_exitinfo_large);
    EXPECT_EQ(door.baud_rate, 38400u);
    EXPECT_STREQ(door.user_alias, "Alias");
    EXPECT_EQ(door.user_ansi, 8);
    EXPECT_EQ(door.user_security, 255);
    EXPECT_EQ(door.user_time_left, 45);
    EXPECT_EQ(door_rt.initial_status_page, 2);
    EXPECT_EQ(door.user_rip, 1);

    // The page goes back only when the application keeps it.
    door.user_time_left = 30;
    door.baud_rate = 19200;
    door_write_back_drop_file();
    std::string back = read("EXITINFO.BBS");
    const auto* b = reinterpret_cast<const uint8_t*>(back.data());
    EXPECT_EQ(le_get_u16(b + 1293), 30);
    EXPECT_EQ(le_get_u16(b + 0), 19200);
    EXPECT_EQ(b[2263], 3);

    read_exitinfo(bytes);
    door.keep_status_page = 1;
    status_page = 5;
    door_write_back_drop_file();
    EXPECT_EQ(read("EXITINFO.BBS")[2263], 6);
}

TEST_F(ExitinfoTest, NotRewrittenWhenTheFileWentAway)
{
    read_exitinfo(pattern(476));
    fs::remove(path("EXITINFO.BBS"));
    door_write_back_drop_file();
    EXPECT_FALSE(fs::exists(path("EXITINFO.BBS")));
    EXPECT_EQ(door_rt.exitinfo_base_record, nullptr);
}

}  // namespace
}  // namespace drop_test
