// The file copy that keeps date and time, and the text edits.
#include <gtest/gtest.h>

#include <string>

#include "bbsdata/file_utils.h"
#include "platform/dos/dos_file.h"
#include "tests/bbsdata/bbs_fixture.h"

using namespace vesk;

// Checks bbs_copy_file on files in the fixture's main directory, and three in-place text edits on
// a small buffer. For a copy, write_dated gives the source known bytes and a fixed DOS stamp, and
// time_of reads the target's stamp back through a directory search. The fixture's fake clock then
// shows whether a refused copy waited.
class FileUtilsTest : public BbsTest {
protected:
    // 2001-02-03 04:05:06
    const DosDateTime stamp{uint16_t((21 << 9) | (2 << 5) | 3), uint16_t((4 << 11) | (5 << 5) | 3)};
    std::string path(const std::string& name) { return dirs.path("MAIN/" + name); }
    DosDateTime time_of(const std::string& name)
    {
        DosFindResult found{};
        EXPECT_TRUE(dos_find_first(path(name).c_str(), 0, &found)) << name;
        return found.when;
    }
    void write_dated(const std::string& name, const std::string& bytes)
    {
        dirs.write_file("MAIN/" + name, bytes);
        // The stamp goes on after the bytes, because writing a file moves its modification time.
        ASSERT_TRUE(dos_set_path_time(path(name).c_str(), stamp));
    }
};

TEST_F(FileUtilsTest, CopyKeepsBytesDateAndTime)
{
    std::string bytes;
    // These 130000 bytes repeat every 251, so a piece written at the wrong place shows unless it
    // is off by a multiple of 251.
    for (int i = 0; i < 2 * 61440 + 7120; ++i) bytes += char(i * 7 % 251);
    for (const std::string& content : {bytes, std::string()}) {
        write_dated("SOURCE.DAT", content);
        // Longer than both sources, so a tail left over from the old target would fail the
        // comparison.
        dirs.write_file("MAIN/COPY.DAT", std::string(200000, 'o'));  // emptied by the copy
        ASSERT_TRUE(bbs_copy_file(path("SOURCE.DAT").c_str(), path("COPY.DAT").c_str()));
        EXPECT_EQ(dirs.read_file("MAIN/COPY.DAT"), content);
        DosDateTime when = time_of("COPY.DAT");
        EXPECT_EQ(when.date, stamp.date);
        EXPECT_EQ(when.time, stamp.time);
    }
}

TEST_F(FileUtilsTest, FailedCopiesLeaveFilesAlone)
{
    // A missing source must be noticed before the target is created.
    EXPECT_FALSE(bbs_copy_file(path("MISSING.DAT").c_str(), path("COPY.DAT").c_str()));
    EXPECT_FALSE(dirs.exists("MAIN/COPY.DAT"));
    write_dated("SOURCE.DAT", "data");
    EXPECT_FALSE(bbs_copy_file(path("SOURCE.DAT").c_str(), dirs.path("NOWHERE/COPY.DAT").c_str()));
    // A copy onto itself is refused at once, never emptying it.
    EXPECT_FALSE(bbs_copy_file(path("SOURCE.DAT").c_str(), path("source.dat").c_str()));
    EXPECT_EQ(dirs.read_file("MAIN/SOURCE.DAT"), "data");
    EXPECT_EQ(waited_ms(), 0);
    EXPECT_FALSE(bbs_copy_file(nullptr, path("COPY.DAT").c_str()));
}

TEST(TextEdits, Table)
{
    struct Case {
        char* (*edit)(char*);
        const char* in;
        const char* out;
    };
    // One newline at most is stripped, only spaces are trimmed, and a letter after a digit, an
    // apostrophe or a byte above 0x7F is lowered.
    const Case cases[] = {
        {bbs_strip_newline, "line\n", "line"},
        {bbs_strip_newline, "line\n\n", "line\n"},
        {bbs_strip_newline, "line\r\n", "line\r"},
        {bbs_strip_newline, "line\r", "line\r"},
        {bbs_strip_newline, "\n", ""},
        {bbs_strip_newline, "", ""},
        {bbs_trim, "  ab ", "ab"},
        {bbs_trim, "\tab\t", "\tab\t"},
        {bbs_trim, "   ", ""},
        {bbs_trim, "", ""},
        {bbs_trim, "a b", "a b"},
        {bbs_capitalise_words, "hELLO wORLD", "Hello World"},
        {bbs_capitalise_words, "  mIxEd  uP ", "  Mixed  Up "},
        {bbs_capitalise_words, "1ST o'BRIEN \x82T\xC9", "1st O'brien \x82t\xC9"},
        {bbs_capitalise_words, "", ""},
    };
    for (const Case& c : cases) {
        char text[32] = "\x01";
        char* field = text + 1;  // a byte before the text shows a stray write
        text_copy(field, sizeof text - 1, c.in);
        // The edits return the pointer they were given, so bbs_trim has to move "ab" to the front
        // rather than point past the spaces.
        EXPECT_EQ(c.edit(field), field);
        EXPECT_STREQ(field, c.out) << c.in;
        EXPECT_EQ(text[0], '\x01') << c.in;
    }
}
