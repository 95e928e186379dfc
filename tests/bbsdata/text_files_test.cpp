// Shared text files: the whole-file-locked transfers and the buffered
// reader with its blocks, line ends, Ctrl-Z and table of 20 readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbsdata/text_files.h"
#include "platform/dos/dos_file.h"
#include "tests/bbsdata/bbs_fixture.h"

using namespace vesk;

// Test files go into MAIN of the fixture's directory. The helpers write the given bytes first and
// then open them, so each test states its input in full.
class TextFilesTest : public BbsTest {
protected:
    void TearDown() override
    {
        // Some tests leave a reader open on purpose or after a failed assertion. Those are closed
        // before the base class takes down its part.
        bbs_reader_close_all();
        BbsTest::TearDown();
    }
    std::string path(const char* name) { return dirs.path(std::string("MAIN/") + name); }
    // Sharing is deny-none, so a test can open the same file a second time and lock it against the
    // first stream.
    DosStream* open_text(const char* name, const std::string& bytes, const char* mode = "r+b")
    {
        dirs.write_file(std::string("MAIN/") + name, bytes);
        return dos_fopen(path(name).c_str(), mode, dos_deny_none);
    }
    // Everything a reader hands out until the end.
    std::string read_all(const std::string& bytes)
    {
        dirs.write_file("MAIN/READ.TXT", bytes);
        BufferedReader* reader = bbs_reader_open(path("READ.TXT").c_str());
        EXPECT_NE(reader, nullptr);
        std::string out;
        // Bytes come back as 0 to 255 and the end as -1, so the result stays an int until it is
        // tested; as a char, 0xFF would look like the end.
        for (int c; (c = bbs_reader_getc(reader)) >= 0;) out += char(c);
        EXPECT_EQ(bbs_reader_getc(reader), -1) << "the end stays the end";
        bbs_reader_close(reader);
        return out;
    }
};

TEST_F(TextFilesTest, LockedTransfers)
{
    DosStream* s = open_text("SHARED.TXT", "first line\nsecond\n");
    ASSERT_NE(s, nullptr);
    // 11 bytes for the first line and 7 for the second, each with its line feed.
    EXPECT_EQ(bbs_file_length(s), 18);
    EXPECT_EQ(bbs_locked_getc(s), 'f');
    // Room for seven characters and the terminator, so the ten characters left of the line take
    // two calls: "irst li", then "ne" with its line feed.
    char line[8];
    ASSERT_NE(bbs_locked_gets(line, sizeof line, s), nullptr);
    EXPECT_STREQ(line, "irst li");
    ASSERT_NE(bbs_locked_gets(line, sizeof line, s), nullptr);
    EXPECT_STREQ(line, "ne\n");
    // The reads stopped at offset 11; without the seek the writes below would land on "second".
    dos_fseek(s, 0, SEEK_END);
    // The byte comes back as 233, not as a negative number that would look like a failure.
    EXPECT_EQ(bbs_locked_putc(0xE9, s), 0xE9);
    EXPECT_GE(bbs_locked_puts("tail", s), 0);
    EXPECT_EQ(bbs_locked_printf(s, "%d-%s", 42, "x"), 4);
    // Zero characters written is a success; failure is -1.
    EXPECT_EQ(bbs_locked_printf(s, "%s", ""), 0);
    dos_fclose(s);
    EXPECT_EQ(dirs.read_file("MAIN/SHARED.TXT"), "first line\nsecond\n\xE9tail42-x");
    EXPECT_EQ(waited_ms(), 0);
}

TEST_F(TextFilesTest, RefusedLockTransfersNothingAfterSixtyTries)
{
    DosStream* s = open_text("SHARED.TXT", "abc\n");
    DosStream* other = dos_fopen(path("SHARED.TXT").c_str(), "r+b", dos_deny_none);
    ASSERT_TRUE(s && other);
    // One byte locked through another stream is enough to refuse a lock on the whole file.
    ASSERT_TRUE(dos_lock(other, 0, 1));
    // Filled beforehand, so the read_string case can show that a refusal still leaves an empty
    // string.
    char buffer[16] = "untouched";
    struct Case {
        const char* name;
        bool refused;
    };
    // All six calls run here, in order, while the list is being built; the loop only reports them.
    const Case cases[] = {
        {"getc", bbs_locked_getc(s) == -1},
        {"putc", bbs_locked_putc('x', s) == -1},
        {"gets", bbs_locked_gets(buffer, sizeof buffer, s) == nullptr},
        {"puts", bbs_locked_puts("x", s) == -1},
        {"printf", bbs_locked_printf(s, "x") == -1},
        {"read_string", *bbs_locked_read_string(buffer, 8, s) == '\0' && buffer[0] == '\0'},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.refused) << c.name;
    // Sixty tries have 59 pauses of one second between them, so six refused calls wait 354,000 ms.
    EXPECT_EQ(waited_ms(), 6 * 59 * 1000);
    dos_unlock(other, 0, 1);
    dos_fclose(other);
    dos_fclose(s);
    EXPECT_EQ(dirs.read_file("MAIN/SHARED.TXT"), "abc\n");

    bbs_share_active = 0;  // without sharing nothing is locked
    s = open_text("SHARED.TXT", "abc\n");
    other = dos_fopen(path("SHARED.TXT").c_str(), "r+b", dos_deny_none);
    ASSERT_TRUE(dos_lock(other, 0, 4));
    EXPECT_EQ(bbs_locked_getc(s), 'a');
    dos_fclose(other);
    dos_fclose(s);
}

TEST_F(TextFilesTest, ReadStringStopsAtZeroOrSize)
{
    // The length is given because the text has a zero byte inside, where a plain literal would
    // end.
    DosStream* s = open_text("STRINGS.DAT", std::string("ab\0cdefgh", 9), "rb");
    ASSERT_NE(s, nullptr);
    // Five characters and the terminator: the size passed does not count the terminator.
    char buffer[6];
    char* end = bbs_locked_read_string(buffer, 5, s);
    EXPECT_STREQ(buffer, "ab");
    // The result points at the terminator, so end - buffer is the length. The zero byte in the
    // file is used up, and the next call starts at "c".
    EXPECT_EQ(end, buffer + 2);
    end = bbs_locked_read_string(buffer, 5, s);
    EXPECT_STREQ(buffer, "cdefg");
    EXPECT_EQ(end, buffer + 5);
    end = bbs_locked_read_string(buffer, 5, s);  // past the end: 0xFF bytes
    EXPECT_EQ(std::string(buffer), "h\xFF\xFF\xFF\xFF");
    EXPECT_EQ(end, buffer + 5);
    dos_fclose(s);
}

TEST_F(TextFilesTest, ReaderLineEnds)
{
    struct Case {
        std::string in, out;
    };
    // Only a CR directly before an LF is dropped. In CR CR LF the first CR stays, and a CR before
    // Ctrl-Z or the end is still handed out. Ctrl-Z ends the text wherever it stands, while zero
    // and 0xFF are ordinary bytes.
    const Case cases[] = {
        {"a\r\nb", "a\nb"},
        {"\rA", "\rA"},
        {"end\r", "end\r"},
        {"\r\r\n", "\r\n"},
        {"\n\r", "\n\r"},
        {"x\r\x1Ay", "x\r"},
        {std::string("one\x1Atwo\r\n", 9), "one"},
        {std::string("\0\xFF", 2), std::string("\0\xFF", 2)},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(read_all(c.in), c.out) << testing::PrintToString(c.in);
}

TEST_F(TextFilesTest, ReaderBlocks)
{
    std::string bytes(70000, 'x');
    dirs.write_file("MAIN/BIG.TXT", bytes);
    BufferedReader* reader = bbs_reader_open(path("BIG.TXT").c_str());
    ASSERT_NE(reader, nullptr);
    std::vector<int32_t> loads;
    int32_t seen = 0;
    int count = 0;
    while (bbs_reader_getc(reader) >= 0) {
        ++count;
        // consumed counts bytes taken from the file, not those handed out, so it moves once per
        // block: 30720, 61440, and then the last 8,560 bytes to 70000.
        if (reader->consumed != seen) loads.push_back((seen = reader->consumed));
    }
    EXPECT_EQ(count, 70000);
    EXPECT_EQ(loads, (std::vector<int32_t>{30720, 61440, 70000}));
    bbs_reader_close(reader);

    // A CR as the last byte of a block still pairs with the LF after it.
    bytes[30719] = '\r';
    bytes[30720] = '\n';
    std::string expected = bytes;
    expected.erase(30719, 1);
    EXPECT_EQ(read_all(bytes), expected);
    // A CR at a block's end followed by a plain byte is handed out as is.
    bytes[30720] = 'y';
    EXPECT_EQ(read_all(bytes), bytes);
    // A long run of CRs never nests.
    EXPECT_EQ(read_all(std::string(65000, '\r')), std::string(65000, '\r'));
}

TEST_F(TextFilesTest, ReaderLines)
{
    dirs.write_file("MAIN/LINES.TXT", std::string("abc\r\n") + std::string(20, 'z'));
    BufferedReader* reader = bbs_reader_open(path("LINES.TXT").c_str());
    ASSERT_NE(reader, nullptr);
    char line[10];
    // A size of 1 has no room for a character beside the terminator. Both refusals consume
    // nothing, as the next call still gets "abc".
    EXPECT_EQ(bbs_reader_gets(line, 1, reader), nullptr);
    EXPECT_EQ(bbs_reader_gets(line, 0, reader), nullptr);
    ASSERT_EQ(bbs_reader_gets(line, 10, reader), line);
    EXPECT_STREQ(line, "abc\n");
    ASSERT_NE(bbs_reader_gets(line, 10, reader), nullptr);
    // The 20 characters without a line end come as 9, 9 and 2; the last piece is a valid line, and
    // only then comes nullptr.
    EXPECT_STREQ(line, "zzzzzzzzz");
    ASSERT_NE(bbs_reader_gets(line, 10, reader), nullptr);
    ASSERT_NE(bbs_reader_gets(line, 10, reader), nullptr);
    EXPECT_STREQ(line, "zz");
    EXPECT_EQ(bbs_reader_gets(line, 10, reader), nullptr);
}

TEST_F(TextFilesTest, TwentyReadersAtMost)
{
    dirs.write_file("MAIN/R.TXT", "r");
    // A failed open takes no place in the table, as twenty more still fit after it.
    EXPECT_EQ(bbs_reader_open(path("MISSING.TXT").c_str()), nullptr);
    std::vector<BufferedReader*> readers;
    for (int i = 0; i < 20; ++i) {
        readers.push_back(bbs_reader_open(path("R.TXT").c_str()));
        ASSERT_NE(readers.back(), nullptr) << i;
    }
    EXPECT_EQ(bbs_reader_open(path("R.TXT").c_str()), nullptr);
    // A place in the middle is given up, and the next open can use it although the table was full.
    bbs_reader_close(readers[7]);
    BufferedReader* again = bbs_reader_open(path("R.TXT").c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(bbs_reader_getc(again), 'r');
    bbs_reader_close_all();
    EXPECT_EQ(bbs_reader_open_count(), 0);
    // Closing a null reader is allowed, and reading from one gives -1.
    bbs_reader_close(nullptr);
    EXPECT_EQ(bbs_reader_getc(nullptr), -1);
}
