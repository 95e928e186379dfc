// DOS file streams on the host: text translation, modes, errors, sharing
// modes, region locks, find-first and file dates.
#include "platform/dos/dos_file.h"

#include "host_dir.h"
#include "tests/platform/host/time_zone.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

using namespace vesk;

namespace {

// Exercises DOS-style file streams against real files in a host directory. Tests typically put
// bytes on disk with the fixture's helpers, open them under DOS names, often in another case, and
// compare what the stream reports with what the disk holds. Text streams turn CR LF into a single
// newline and back, while binary streams pass bytes unchanged. Several streams open on one file at
// once show how locks, sharing modes and lengths interact. Streams are closed before the disk is
// compared, because written data may still be waiting in them.
class DosFile : public HostDir {};

// Stops at the first negative result, so bytes from 0x80 up must arrive as positive values and not
// as sign-extended chars.
std::string read_all(DosStream* s)
{
    std::string out;
    for (int c; (c = dos_fgetc(s)) >= 0;) out += char(c);
    return out;
}

TEST_F(DosFile, TextReadingTranslatesLineEndsAndStopsAtCtrlZ)
{
    // With 4095 x's the CR is byte 4096 and its LF starts the next block, so the pair must be
    // recognised across two reads.
    std::string block_edge(4095, 'x');  // CR as the last byte of a read block
    struct Case {
        std::string disk, text;
    } cases[] = {
        {"one\r\ntwo\r\n", "one\ntwo\n"},
        {"a\rb\r", "a\rb\r"},
        {"a\r\r\nb", "a\r\nb"},
        {"keep\x1A" "after\r\n", "keep"},
        {"\x1A", ""},
        {block_edge + "\r\nz", block_edge + "\nz"},
    };
    for (const Case& c : cases) {
        write("T.TXT", c.disk);
        DosStream* s = dos_fopen("T.TXT", "r");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(read_all(s), c.text);
        // The end stays the end: asking again gives -1 once more, also after a Ctrl-Z with bytes
        // behind it.
        EXPECT_EQ(dos_fgetc(s), -1);
        dos_fclose(s);

        s = dos_fopen("T.TXT", "rt");
        // One byte more than the file holds, so the read has to run into the end, and its count is
        // the length of the translated text.
        std::vector<char> buffer(c.disk.size() + 1);
        size_t n = dos_fread(buffer.data(), 1, buffer.size(), s);
        EXPECT_EQ(std::string(buffer.data(), n), c.text);
        dos_fclose(s);

        // Binary mode gives back the CRs, the Ctrl-Z and whatever follows it.
        s = dos_fopen("T.TXT", "rb");
        EXPECT_EQ(read_all(s), c.disk);
        dos_fclose(s);
    }
}

TEST_F(DosFile, TextWritingPutsCrLfOnDisk)
{
    DosStream* s = dos_fopen("OUT.TXT", "w");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(dos_fputs("one\n", s), 0);
    // The result counts characters before translation: "two 2" and the newline make 6, though 7
    // bytes go to disk.
    EXPECT_EQ(dos_fprintf(s, "%s %d\n", "two", 2), 6);
    // Positions count disk bytes: "one" with CR LF is 5, "two 2" with CR LF is 7, together 12.
    EXPECT_EQ(dos_ftell(s), 12);
    // The length must include text written to the stream but perhaps not yet to the disk.
    EXPECT_EQ(dos_file_length(s), 12);
    std::string big(20000, 'y');
    // The return value is in items given, here of one byte; without newlines nothing is added on
    // disk.
    EXPECT_EQ(dos_fwrite(big.data(), 1, big.size(), s), big.size());
    EXPECT_EQ(dos_fclose(s), 0);
    EXPECT_EQ(read("OUT.TXT"), "one\r\ntwo 2\r\n" + big);

    s = dos_fopen("OUT.TXT", "a");
    dos_fputs("end\n", s);
    dos_fclose(s);
    EXPECT_EQ(read("OUT.TXT"), "one\r\ntwo 2\r\n" + big + "end\r\n");
}

TEST_F(DosFile, LinesAreReadAsFgetsReadsThem)
{
    write("L.TXT", "abcdefgh\r\nlast");
    DosStream* s = dos_fopen("L.TXT", "r");
    char line[5];
    // A buffer of 5 takes four characters and the terminator. The first line therefore comes in
    // pieces, its newline alone in the third, and the last line ends without one.
    const char* expected[] = {"abcd", "efgh", "\n", "last"};
    for (const char* want : expected) {
        ASSERT_NE(dos_fgets(line, sizeof line, s), nullptr);
        EXPECT_STREQ(line, want);
    }
    EXPECT_EQ(dos_fgets(line, sizeof line, s), nullptr);
    // A size of 0 leaves no room even for the terminator, so nothing is read.
    EXPECT_EQ(dos_fgets(line, 0, s), nullptr);
    dos_fclose(s);
}

TEST_F(DosFile, BinaryStreamsSeekReadAndWrite)
{
    DosStream* s = dos_fopen("REC.DAT", "w+b");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(dos_fwrite("0123456789\n", 1, 11, s), 11u);
    EXPECT_EQ(dos_fseek(s, 3, SEEK_SET), 0);
    // Counts items, not bytes: one item of two bytes gives 1. It overwrites "34", leaving
    // "012ab56789" and the newline.
    EXPECT_EQ(dos_fwrite("ab", 2, 1, s), 1u);
    EXPECT_EQ(dos_ftell(s), 5);
    EXPECT_EQ(dos_file_length(s), 11);
    // Asking for the length must not move the position.
    EXPECT_EQ(dos_ftell(s), 5);
    char buffer[8] = {};
    EXPECT_EQ(dos_fread(buffer, 4, 2, s), 1u);  // 6 bytes left: one whole item
    EXPECT_EQ(std::string(buffer, 6), "56789\n");
    // Twelve bytes back from the end of an 11-byte file would be before its start, so the seek is
    // refused.
    EXPECT_EQ(dos_fseek(s, -12, SEEK_END), -1);
    // 11 - 2 is offset 9, the '9'. Reading it moves to 10, and one step back gives 9 again.
    EXPECT_EQ(dos_fseek(s, -2, SEEK_END), 0);
    EXPECT_EQ(dos_fgetc(s), '9');
    EXPECT_EQ(dos_fseek(s, -1, SEEK_CUR), 0);
    EXPECT_EQ(dos_ftell(s), 9);
    // Cuts below the current position of 9; the first four bytes, "012a", remain.
    EXPECT_TRUE(dos_truncate(s, 4));
    EXPECT_EQ(dos_file_length(s), 4);
    dos_fclose(s);
    EXPECT_EQ(read("REC.DAT"), "012a");
}

TEST_F(DosFile, OpenFailuresSayWhy)
{
    // Made as "Dir" and opened as "DIR", so the failure comes from its being a directory and not
    // from a name that was not matched.
    mkdir("Dir");
    write("PLAIN", "x");
    struct Case {
        const char* path;
        const char* mode;
        DosError error;
    } cases[] = {
        {"MISSING.DAT", "rb", DosError::not_found},
        {"NOSUCH\\NEW.DAT", "w+b", DosError::not_found},
        {"PLAIN\\X", "rb", DosError::not_found},
        {"D:\\X", "rb", DosError::not_found},
        {"DIR", "rb", DosError::other},
        {"DIR", "r+b", DosError::other},
        {"PLAIN", "q", DosError::other},
        {"PLAIN", "w+bx", DosError::other},  // exclusive create of an existing file
    };
    for (const Case& c : cases) {
        // Reset for each case, so that an error left by the case before cannot satisfy the check.
        DosError error = DosError::none;
        EXPECT_EQ(dos_fopen(c.path, c.mode, dos_deny_none, &error), nullptr) << c.path;
        EXPECT_EQ(error, c.error) << c.path << " " << c.mode;
    }
    EXPECT_EQ(read("PLAIN"), "x");  // the refused exclusive create emptied nothing
    DosStream* fresh = dos_fopen("FRESH.DAT", "w+bx");
    ASSERT_NE(fresh, nullptr);
    dos_fclose(fresh);
    if (geteuid() != 0) {  // root is not refused
        chmod(host("PLAIN").c_str(), 0);
        DosError error = DosError::none;
        EXPECT_EQ(dos_fopen("PLAIN", "rb", dos_deny_none, &error), nullptr);
        // A refusal by host permissions is reported as other; access_denied is what the sharing
        // conflicts below give.
        EXPECT_EQ(error, DosError::other);
    }
}

// An open for update that creates a missing file: the file found by case is
// opened as it is; a missing one is made in the directory as it is on disk,
// under the name as given.
TEST_F(DosFile, OpenOrCreateFindsByCaseOrMakesTheFile)
{
    mkdir("MWork");
    write("MWork/Users.Idx", "kept");
    struct Case {
        const char* path;
        const char* host;  // the file opened, relative to the drive
        const char* bytes;  // what it holds after the open
    } cases[] = {
        {"MWORK\\USERS.IDX", "MWork/Users.Idx", "kept"},
        {"MWORK\\ALIAS.IDX", "MWork/ALIAS.IDX", ""},
        {"mwork\\alias.idx", "MWork/ALIAS.IDX", ""},  // the one just made, by case
    };
    // The order matters: the last case finds the file that the one before it created.
    for (const Case& c : cases) {
        DosStream* s = dos_fopen_or_create(c.path, dos_deny_none);
        ASSERT_NE(s, nullptr) << c.path;
        dos_fclose(s);
        EXPECT_EQ(read(c.host), c.bytes) << c.path;
    }
    // Lists the directory itself, since a second file differing only in case would escape the
    // checks by name.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(host("MWork")))
        names.push_back(entry.path().filename());
    // directory_iterator gives entries in no particular order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ALIAS.IDX", "Users.Idx"}));
    DosError error = DosError::none;
    EXPECT_EQ(dos_fopen_or_create("NOSUCH\\NEW.DAT", dos_deny_none, &error), nullptr);
    EXPECT_EQ(error, DosError::not_found);
    EXPECT_EQ(dos_fopen_or_create("MWORK", dos_deny_none, &error), nullptr);
    EXPECT_EQ(error, DosError::other);
}

// Ranges are an offset and a length. Ordinary POSIX record locks belong to the process and would
// not conflict between two streams of the same one, so the locks must be kept apart by stream.
TEST_F(DosFile, RegionLocksConflictBetweenTwoOpensOfOneProcess)
{
    write("R.DAT", std::string(100, '\0'));
    DosStream* a = dos_fopen("R.DAT", "r+b");
    DosStream* b = dos_fopen("r.dat", "r+b");
    DosStream* reader = dos_fopen("R.DAT", "rb");
    ASSERT_TRUE(a && b && reader);
    EXPECT_TRUE(dos_lock(a, 0, 42));
    // Stream a holds bytes 0 to 41, and this range starts at 41: one shared byte is enough to
    // refuse it.
    EXPECT_FALSE(dos_lock(b, 41, 42));
    EXPECT_FALSE(dos_lock(reader, 0, 1));
    EXPECT_TRUE(dos_lock(b, 42, 42));  // the next record is free
    EXPECT_TRUE(dos_unlock(a, 0, 42));
    EXPECT_TRUE(dos_lock(b, 0, 42));
    // Stream b holds 0 to 83 by now, yet this succeeds. In a host fcntl lock a length of 0 means
    // "to the end of the file", so it cannot simply be passed on.
    EXPECT_TRUE(dos_lock(a, 0, 0));   // an empty region locks nothing
    EXPECT_TRUE(dos_lock(a, 84, 16));
    dos_fclose(b);                     // closing gives its locks back
    // Bytes 0 to 83 were b's two ranges; a still holds 84 to 99, which this range just misses.
    EXPECT_TRUE(dos_lock(reader, 0, 84));
    dos_fclose(a);
    dos_fclose(reader);
}

TEST_F(DosFile, DenyWriteConflictsWithWriters)
{
    write("SRC.DAT", "data");
    DosError error = DosError::none;
    DosStream* writer = dos_fopen("SRC.DAT", "r+b", dos_deny_none);
    ASSERT_NE(writer, nullptr);
    // The conflict works both ways: a writer already there refuses a newcomer that denies writing,
    // and further down a stream that denies writing refuses a new writer.
    EXPECT_EQ(dos_fopen("SRC.DAT", "rb", dos_deny_write, &error), nullptr);
    EXPECT_EQ(error, DosError::access_denied);
    DosStream* reader = dos_fopen("SRC.DAT", "rb", dos_deny_none);
    EXPECT_NE(reader, nullptr);
    dos_fclose(reader);
    dos_fclose(writer);

    DosStream* copy_source = dos_fopen("SRC.DAT", "rb", dos_deny_write);
    ASSERT_NE(copy_source, nullptr);
    // Two readers that both deny writing get along, since neither of them writes.
    DosStream* second_source = dos_fopen("SRC.DAT", "rb", dos_deny_write);
    EXPECT_NE(second_source, nullptr);
    dos_fclose(second_source);
    error = DosError::none;
    EXPECT_EQ(dos_fopen("SRC.DAT", "r+b", dos_deny_none, &error), nullptr);
    EXPECT_EQ(error, DosError::access_denied);
    // a refused "w" open leaves the file as it was
    EXPECT_EQ(dos_fopen("SRC.DAT", "wb", dos_deny_write, &error), nullptr);
    EXPECT_EQ(error, DosError::access_denied);
    // The sharing check has to come before the file is emptied, or a refused open would still
    // destroy its contents.
    EXPECT_EQ(read("SRC.DAT"), "data");
    dos_fclose(copy_source);

    // Once the others are closed, a stream may write and deny writing at once: its own access does
    // not count against it.
    writer = dos_fopen("SRC.DAT", "wb", dos_deny_write);
    EXPECT_NE(writer, nullptr);
    dos_fclose(writer);
    EXPECT_EQ(read("SRC.DAT"), "");
}

TEST_F(DosFile, DatesAndTimesRoundTripInLocalTime)
{
    // POSIX zone strings count hours west of UTC, so the minus sign means east.
    ScopedTimeZone zone("XST-3");  // three hours east of UTC, no daylight saving

    write("F.TXT", "12345");
    struct stat st{};
    // 2024-02-29 22:30:08 UTC is 2024-03-01 01:30:08 here
    timespec times[2] = {{1709245808, 0}, {1709245808, 0}};
    utimensat(AT_FDCWD, host("F.TXT").c_str(), times, 0);
    DosFindResult found{};
    ASSERT_TRUE(dos_find_first("f.txt", 0x20, &found));
    EXPECT_STREQ(found.name, "F.TXT");
    EXPECT_EQ(found.attrib, 0x20);
    EXPECT_EQ(found.size, 5u);
    // The year since 1980 starts at bit 9, the month at bit 5 and the day at bit 0. The local date
    // is expected, March 1, although it is still February 29 in UTC.
    EXPECT_EQ(found.when.date, (2024 - 1980) << 9 | 3 << 5 | 1);
    // Hours start at bit 11, minutes at bit 5, and seconds are stored halved: 8 becomes 4.
    EXPECT_EQ(found.when.time, 1 << 11 | 30 << 5 | 4);

    // The 29 means 58 seconds. DOS time has steps of two seconds, so an even second survives the
    // round trip exactly.
    DosDateTime when{uint16_t((1999 - 1980) << 9 | 12 << 5 | 31), uint16_t(23 << 11 | 59 << 5 | 29)};
    ASSERT_TRUE(dos_set_path_time("F.TXT", when));
    ASSERT_TRUE(dos_find_first("F.TXT", 0x20, &found));
    EXPECT_EQ(found.when.date, when.date);
    EXPECT_EQ(found.when.time, when.time);
    stat(host("F.TXT").c_str(), &st);
    EXPECT_EQ(st.st_mtime, 946673998);  // 1999-12-31 20:59:58 UTC

    // the stamp set on a stream survives the text still waiting to be written
    DosStream* s = dos_fopen("COPY.TXT", "w");
    dos_fputs("text\n", s);
    // Closing writes the waiting text, which makes the host set a new modification time; the
    // requested stamp has to be applied after that write.
    ASSERT_TRUE(dos_set_file_time(s, when));
    dos_fclose(s);
    DosDateTime got{};
    s = dos_fopen("COPY.TXT", "rb");
    ASSERT_TRUE(dos_get_file_time(s, &got));
    dos_fclose(s);
    EXPECT_EQ(got.date, when.date);
    EXPECT_EQ(got.time, when.time);
    EXPECT_EQ(read("COPY.TXT"), "text\r\n");
}

// A name in other case opens the file that is there, for reading and for
// writing; a new file gets its name as given.
TEST_F(DosFile, OpensFindNamesWithoutRegardToCase)
{
    mkdir("NWork");
    write("NWork/Language.Mnu", "English\r\n");
    DosStream* s = dos_fopen("nwork\\LANGUAGE.MNU", "r", dos_deny_none, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(read_all(s), "English\n");
    dos_fclose(s);
    // Must empty the existing Language.Mnu; on a host that tells case apart, opening the name as
    // given would create a second file beside it.
    s = dos_fopen("NWORK\\LANGUAGE.MNU", "wb", dos_deny_none, nullptr);
    ASSERT_NE(s, nullptr);
    dos_fputs("Deutsch", s);
    dos_fclose(s);
    EXPECT_EQ(read("NWork/Language.Mnu"), "Deutsch");
    s = dos_fopen("NWORK\\NEW.DAT", "wb", dos_deny_none, nullptr);
    ASSERT_NE(s, nullptr);
    dos_fclose(s);
    struct stat st {};
    // Asks the host directly, with the exact name, because a DOS lookup would also accept another
    // spelling.
    EXPECT_EQ(::stat(host("NWork/NEW.DAT").c_str(), &st), 0);
    DosError why = DosError::none;
    EXPECT_EQ(dos_fopen("NWORK\\NONE.DAT", "rb", dos_deny_none, &why), nullptr);
    EXPECT_EQ(why, DosError::not_found);
}

// What a stream knows from its open: the length then (while the length now
// is asked for), and the host path it was opened by, found by case, made
// absolute.
TEST_F(DosFile, AStreamKeepsTheLengthAndPathOfItsOpen)
{
    mkdir("Sub");
    write("Sub/Grow.Dat", "12345");
    DosStream* s = dos_fopen("sub\\GROW.DAT", "rb");
    ASSERT_NE(s, nullptr);
    DosStream* other = dos_fopen("SUB\\GROW.DAT", "ab");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(dos_fwrite("678", 1, 3, other), 3u);
    dos_fclose(other);
    // The other stream added three bytes after this one was opened: the length at open stays 5,
    // the current one is 8.
    EXPECT_EQ(dos_length_at_open(s), 5);
    EXPECT_EQ(dos_file_length(s), 8);
    std::string path;
    ASSERT_TRUE(dos_stream_absolute_path(s, path));
    EXPECT_EQ(path, host("Sub/Grow.Dat"));
    dos_fclose(s);
    s = dos_fopen("SUB\\GROW.DAT", "w+b");  // emptied by its open
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(dos_length_at_open(s), 0);
    dos_fclose(s);
    // -1 keeps "no stream" apart from an empty file, whose length is 0.
    EXPECT_EQ(dos_length_at_open(nullptr), -1);
    EXPECT_FALSE(dos_stream_absolute_path(nullptr, path));
}

// A read that stops at the end of the file says so, until the stream moves.
TEST_F(DosFile, AReadTellsWhetherItStoppedAtTheEnd)
{
    write("END.DAT", "0123456789");
    DosStream* s = dos_fopen("END.DAT", "rb");
    ASSERT_NE(s, nullptr);
    char buffer[8];
    EXPECT_FALSE(dos_read_at_end(s));
    EXPECT_EQ(dos_fread(buffer, 1, 8, s), 8u);
    // Eight of ten bytes were read in full. The next read asks for eight, gets two, and that
    // shortfall sets the mark.
    EXPECT_FALSE(dos_read_at_end(s)) << "all it asked for";
    EXPECT_EQ(dos_fread(buffer, 1, 8, s), 2u);
    EXPECT_TRUE(dos_read_at_end(s)) << "less: the end";
    EXPECT_EQ(dos_fseek(s, 0, SEEK_SET), 0);
    EXPECT_FALSE(dos_read_at_end(s)) << "a seek forgets it";
    EXPECT_EQ(dos_fseek(s, 10, SEEK_SET), 0);
    EXPECT_EQ(dos_fread(buffer, 1, 1, s), 0u);
    EXPECT_TRUE(dos_read_at_end(s)) << "nothing: the end";
    dos_fclose(s);
    EXPECT_FALSE(dos_read_at_end(nullptr));

    // A text read takes the file through a larger block of its own: a read
    // that got all it asked for has not stopped at the end.
    s = dos_fopen("END.DAT", "r");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(dos_fread(buffer, 1, 8, s), 8u);
    EXPECT_FALSE(dos_read_at_end(s)) << "text: all it asked for";
    EXPECT_EQ(dos_fread(buffer, 1, 8, s), 2u);
    EXPECT_TRUE(dos_read_at_end(s)) << "text: less, the end";
    dos_fclose(s);
}

// One listing finds several names, in a directory written in other case too.
TEST_F(DosFile, FindNamesListsADirectoryWrittenInAnyCase)
{
    mkdir("Node1");
    write("Node1/Door.Sys", "x");
    write("Node1/DORINFO1.DEF", "y");
    const char* names[] = {"DORINFO1.DEF", nullptr, "DOOR.SYS", "CHAIN.TXT"};
    // The same directory in another case, with a drive letter, and with a separator at the end.
    for (const char* dir : {"NODE1", "C:\\Node1", "node1\\"}) {
        SCOPED_TRACE(dir);
        DosFindResult results[4]{};
        bool found[4] = {};
        dos_find_names(dir, names, 4, results, found);
        EXPECT_TRUE(found[0]);
        EXPECT_STREQ(results[0].name, "DORINFO1.DEF");
        // A null name is skipped but keeps its place, so results and found flags stay lined up
        // with the names.
        EXPECT_FALSE(found[1]);
        EXPECT_TRUE(found[2]);
        EXPECT_STREQ(results[2].name, "Door.Sys");
        EXPECT_EQ(results[2].size, 1u);
        EXPECT_FALSE(found[3]);
    }
    // Starts as true so that the call has to clear the flags itself, even when the directory does
    // not exist.
    bool found[4] = {true, true, true, true};
    DosFindResult results[4]{};
    dos_find_names("NODE2", names, 4, results, found);
    EXPECT_FALSE(found[0] || found[1] || found[2] || found[3]);
}

TEST_F(DosFile, FindFirstAndExistenceWantFiles)
{
    mkdir("Sub");
    write("Sub/Drop.Sys", "x");
    DosFindResult found{};
    // 0x20 asks for ordinary files, so a directory is passed over; with 0x10 in the request it is
    // found.
    EXPECT_FALSE(dos_find_first("SUB", 0x20, &found));
    ASSERT_TRUE(dos_find_first("SUB", 0x10, &found));
    EXPECT_EQ(found.attrib, 0x10);
    EXPECT_FALSE(dos_find_first("SUB\\NONE.SYS", 0x20, &found));
    EXPECT_TRUE(dos_file_exists("C:\\SUB\\DROP.SYS"));
    EXPECT_FALSE(dos_file_exists("SUB"));
    EXPECT_FALSE(dos_file_exists("SUB\\NONE.SYS"));
    EXPECT_GT(dos_free_space("C:\\"), 0u);
    // Drive D: has no directory assigned here, so it reports no free space.
    EXPECT_EQ(dos_free_space("D:\\"), 0u);
}

TEST_F(DosFile, AFifoNeitherHangsTheOpenNorGivesText)
{
    ASSERT_EQ(mkfifo(host("PIPE").c_str(), 0600), 0);
    // An ordinary blocking open for reading would wait here until somebody opened the pipe for
    // writing.
    DosStream* s = dos_fopen("PIPE", "r");
    ASSERT_NE(s, nullptr);
    char line[10];
    EXPECT_EQ(dos_fgets(line, sizeof line, s), nullptr);
    dos_fclose(s);
    s = dos_fopen("PIPE", "ab");
    ASSERT_NE(s, nullptr);
    std::string big(1 << 20, 'x');  // more than a pipe holds
    // Nobody empties the pipe, so a blocking write would not return once it was full; the stream
    // must give up and report a short count.
    EXPECT_LT(dos_fwrite(big.data(), 1, big.size(), s), big.size());
    dos_fclose(s);
}

TEST_F(DosFile, RenameKeepsAnExistingTargetAndRemoveDeletes)
{
    write("A.TXT", "a");
    write("B.TXT", "b");
    // The host's rename would silently replace the target, so an existing one has to be refused
    // explicitly.
    EXPECT_FALSE(dos_rename("a.txt", "b.txt"));
    EXPECT_EQ(read("B.TXT"), "b");
    // The source is found without regard to case, while the new name is taken exactly as written.
    EXPECT_TRUE(dos_rename("a.txt", "New.Txt"));
    EXPECT_EQ(read("New.Txt"), "a");
    EXPECT_TRUE(dos_remove("NEW.TXT"));
    EXPECT_FALSE(dos_file_exists("NEW.TXT"));
    EXPECT_FALSE(dos_remove("NEW.TXT"));
}

}  // namespace
