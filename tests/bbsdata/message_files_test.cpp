// Conference files and the searches over a message header file.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bbsdata/message_files.h"
#include "platform/dos/dos_file.h"
#include "platform/host/little_endian.h"
#include "tests/bbsdata/bbs_fixture.h"

using namespace vesk;

namespace {

// Headers with the given keys (and match fields), all other bytes 0xAA.
std::string headers(const std::vector<std::pair<int32_t, uint32_t>>& fields)
{
    std::string bytes;
    for (auto [key, match] : fields) {
        // The 0xAA filler makes a key or match read at a wrong offset differ from the small values
        // the tests use.
        std::string header(message_header_size, char(0xAA));
        auto* p = reinterpret_cast<uint8_t*>(header.data());
        // A negative key is stored as its two's complement: -1 becomes four 0xFF bytes.
        le_put_u32(p + header_field::key.offset, uint32_t(key));
        le_put_u32(p + header_field::match.offset, match);
        bytes += header;
    }
    return bytes;
}

std::string keyed(const std::vector<int32_t>& keys)
{
    std::vector<std::pair<int32_t, uint32_t>> fields;
    for (int32_t key : keys) fields.push_back({key, 0});
    return headers(fields);
}

}  // namespace

class MessageFilesTest : public BbsTest {
protected:
    void set_headers(const std::string& bytes)
    {
        dirs.write_file("MAIN/MWORK/M0007.HDR", bytes);
        // Opening conference 7 leaves its header file in the shared bbs_msg_hdr, which the
        // searches then use without being told a conference.
        bbs_open_msg_hdr(7);
        ASSERT_TRUE(bbs_msg_hdr.open_flag);
    }
    // Decodes whatever record the last search left in the shared buffer, so call it straight after
    // a search that found something.
    int32_t buffer_key()
    {
        MessageHeader header;
        message_header_decode(bbs_msg_hdr.record.data(), header);
        return header.key;
    }
};

TEST_F(MessageFilesTest, ConferenceFileNames)
{
    // The number is padded to four digits but never cut: 7 gives M0007 and 12345 gives M12345.
    // Opening creates a missing file.
    bbs_open_msg_hdr(7);
    EXPECT_TRUE(dirs.exists("MAIN/MWORK/M0007.HDR"));
    bbs_open_msg_hdr(12345);
    EXPECT_TRUE(dirs.exists("MAIN/MWORK/M12345.HDR"));

    dirs.write_file("MAIN/MWORK/M0007.TXT", "kept");
    DosStream* text = bbs_open_msg_file(7, "TXT");
    ASSERT_NE(text, nullptr);
    char line[16];
    ASSERT_NE(dos_fgets(line, sizeof line, text), nullptr);
    EXPECT_STREQ(line, "kept") << "an existing file is opened, not emptied";
    dos_fclose(text);
    // The highest 16-bit number must not turn negative in the name.
    DosStream* fresh = bbs_open_msg_file(65535, "IDX");
    ASSERT_NE(fresh, nullptr);
    dos_fclose(fresh);
    EXPECT_TRUE(dirs.exists("MAIN/MWORK/M65535.IDX"));
    EXPECT_EQ(errors, 0);
    // A name that does not fit is reported through the hook and refused; a shortened one must not
    // be created in its place.
    std::string long_extension(80, 'E');
    EXPECT_EQ(bbs_open_msg_file(7, long_extension.c_str()), nullptr);
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(dirs.exists("MAIN/MWORK/M0007." + long_extension.substr(0, 68)));
    errors = 0;

    text_copy(bbs_main_dir, dirs.path("NOWHERE").c_str());
    EXPECT_EQ(bbs_open_msg_file(7, "TXT"), nullptr);
    EXPECT_EQ(errors, 1);
}

TEST_F(MessageFilesTest, SearchesOverAscendingKeys)
{
    set_headers(keyed({10, 20, 30}));
    struct Case {
        const char* search;
        int32_t key;
        int16_t expected;
    };
    // Results count headers from 1. "find" wants the exact key, while "from" takes the first key
    // not below the one asked for: 15 gives header 2 (key 20), and 31 lies past the end.
    const Case cases[] = {
        {"find", 20, 2}, {"find", 10, 1}, {"find", 30, 3}, {"find", 25, -1}, {"find", 5, -1},
        {"from", 15, 2}, {"from", 25, 3}, {"from", 31, -1}, {"from", 10, 1}, {"from", -5, 1},
    };
    for (const Case& c : cases) {
        bool from = std::string(c.search) == "from";
        int16_t got = from ? bbs_hdr_find_from(c.key) : bbs_hdr_find(c.key);
        EXPECT_EQ(got, c.expected) << c.search << " " << c.key;
        if (got > 0) {
            EXPECT_GE(buffer_key(), c.key) << "the buffer holds the header found";
        }
    }
}

TEST_F(MessageFilesTest, MatchSkipsHeadersBelowTheKey)
{
    set_headers(headers({{10, 1}, {20, 2}, {20, 3}, {30, 4}}));
    // The arguments are match, then key. The search starts at the first header with a key of at
    // least 15, header 2, and goes on through header 3 to header 4, whose match is 4.
    EXPECT_EQ(bbs_hdr_find_match(4, 15), 4);
    // Header 1 does have match 1, but its key 10 is below 15.
    EXPECT_EQ(bbs_hdr_find_match(1, 15), -1);
    EXPECT_EQ(bbs_hdr_find_match(2, 20), 2);
    EXPECT_EQ(bbs_hdr_find_match(3, 20), 3);
    EXPECT_EQ(bbs_hdr_find_match(9, 10), -1);
    EXPECT_EQ(bbs_hdr_find_match(4, 31), -1);
    // Headers 2 and 3 both have key 20; the first is the answer.
    EXPECT_EQ(bbs_hdr_find(20), 2);
}

TEST_F(MessageFilesTest, EqualKeysAreFoundFromTheFirst)
{
    // The binary search meets header 2 first; headers 1 and 2 share its key.
    set_headers(headers({{20, 1}, {20, 2}, {20, 3}}));
    EXPECT_EQ(bbs_hdr_find_from(20), 1);
    EXPECT_EQ(bbs_hdr_find_match(1, 20), 1);
    EXPECT_EQ(bbs_hdr_find_match(3, 15), 3);
}

TEST_F(MessageFilesTest, NegativeKeysSortBeforeZero)
{
    set_headers(keyed({-300, -1, 0, 5}));
    // Keys compare as signed numbers. Read as unsigned, -300 would be 0xFFFFFED4 and sort after 5,
    // and the file would no longer be ascending.
    EXPECT_EQ(bbs_hdr_find(-1), 2);
    EXPECT_EQ(bbs_hdr_find_from(-2), 2);
    EXPECT_EQ(bbs_hdr_find_from(INT32_MIN), 1);
    EXPECT_EQ(bbs_hdr_find(INT32_MAX), -1);
}

TEST_F(MessageFilesTest, EmptyShortAndMissingFilesFindNothing)
{
    // An empty file, and 1023 bytes that do not make up a whole header: neither may count as a
    // record.
    for (const std::string& bytes : {std::string(), std::string(1023, '\x14')}) {
        set_headers(bytes);
        EXPECT_EQ(bbs_hdr_find(20), -1);
        EXPECT_EQ(bbs_hdr_find_from(0), -1);
        EXPECT_EQ(bbs_hdr_find_match(0, 0), -1);
    }
    // Reopening creates the file afresh and empty, so even key 0 is not found.
    dirs.remove("MAIN/MWORK/M0007.HDR");
    bbs_open_msg_hdr(7);
    EXPECT_EQ(bbs_hdr_find(0), -1);
    EXPECT_TRUE(dirs.exists("MAIN/MWORK/M0007.HDR"));
    bbs_msg_hdr.close();
    EXPECT_EQ(bbs_hdr_find_from(0), -1) << "a closed accessor counts 0";
}

TEST_F(MessageFilesTest, UnsortedFileStillEnds)
{
    // With keys out of order no particular answer is right. The searches only have to end and
    // return -1 or more, and bbs_hdr_find no number above the seven headers.
    set_headers(keyed({30, 5, 40, 1, 99, -7, 12}));
    for (int32_t key : {1, 5, 12, 30, 99, -7, 1000}) {
        int16_t found = bbs_hdr_find(key);
        EXPECT_GE(found, -1);
        EXPECT_LE(found, 7);
        EXPECT_GE(bbs_hdr_find_from(key), -1);
        EXPECT_GE(bbs_hdr_find_match(0, key), -1);
    }
}
