// Record files: paths, addressing, the shared open, locked transfers and
// their bounded retries, within one process and between two.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/host/fake_clock.h"
#include "tests/bbsdata/bbs_fixture.h"
#include "bbsdata/record_file.h"
#include "platform/dos/dos_file.h"

using namespace vesk;

// Checks path joining, bit clearing and record files, the latter on real files in the fixture's
// directories. Records count from 1, so record n of a 42-byte file starts at (n - 1) * 42; tests
// lock such a region through a second stream, or in the parent of a forked child, to make
// transfers fail. Waits run on a fake clock, which tells how long the library waited without
// spending the time. A test that changes the drive variable, the sharing flag or the clock puts it
// back for the code after it.
TEST(JoinPath, AddsOneBackslash)
{
    struct Case {
        const char* dir;
        const char* expected;
    } cases[] = {
        {"C:\\BBS", "C:\\BBS\\SYSDAT1.DAT"},
        {"C:\\BBS\\", "C:\\BBS\\SYSDAT1.DAT"},
        {"", "\\SYSDAT1.DAT"},
    };
    for (const Case& c : cases) {
        char out[81];
        EXPECT_STREQ(bbs_join_path(out, sizeof out, c.dir, "SYSDAT1.DAT"), c.expected) << c.dir;
    }
    char small[8];
    // A path that does not fit gives null, yet the buffer is left full and terminated: seven
    // characters and the zero.
    EXPECT_EQ(bbs_join_path(small, sizeof small, "C:\\BBS", "SYSDAT1.DAT"), nullptr);
    EXPECT_EQ(std::strlen(small), 7u);
}

TEST(ClearBits, KeepsBitsBeforeTheFirst)
{
    uint8_t bits[10];
    std::memset(bits, 0xFF, sizeof bits);
    // Bits count from the lowest bit of byte 0, and 10 is the array's length in bytes. Bit 11 is
    // bit 3 of byte 1, so that byte keeps bits 0 to 2, which is 0x07.
    bbs_clear_bits(bits, 11, 10);
    EXPECT_EQ(bits[0], 0xFF);
    EXPECT_EQ(bits[1], 0x07);
    for (int i = 2; i < 10; ++i) EXPECT_EQ(bits[i], 0) << i;
}

using RecordFileTest = BbsTest;

// The path kept is upper-cased. A DOS path is opened so, and a new file gets
// the DOS name; a host path is opened as written, and a new file keeps the
// name as given.
TEST_F(RecordFileTest, OpenCreatesMissingFileAndUpperCasesPath)
{
    // Maps drive C: to the fixture's root, so the DOS path and the host path lead to the same
    // directory.
    setenv("DOOR_DRIVE_C", dirs.root().c_str(), 1);
    struct Case {
        std::string dir;
        const char* created;
    } cases[] = {
        {NodeDir::dos_node, "NODE1/NWORK/DOORS.TMP"},
        {dirs.node(), "NODE1/NWORK/doors.tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        text_copy(bbs_node_dir, c.dir.c_str());
        RecordFile file(42, BbsDir::node, "NWORK\\doors.tmp");
        file.open_by_name();
        ASSERT_TRUE(file.open_flag);
        EXPECT_TRUE(dirs.exists(c.created));
        EXPECT_EQ(dirs.read_file(c.created), "");
        // The host directory is upper-cased too in the path kept, although the file was opened by
        // the name as written.
        std::string upper = c.dir + "\\NWORK\\DOORS.TMP";
        for (char& ch : upper) ch = char(toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(std::string(file.path), upper);
        EXPECT_EQ(file.count(), 0);
        file.close();
        // Both cases use one directory, so the file goes before the next case has to create its
        // own.
        dirs.remove(c.created);
    }
    unsetenv("DOOR_DRIVE_C");
}

TEST_F(RecordFileTest, RecordsAtTheirOffsetsAndCount)
{
    std::string bytes(100, '\0');
    for (int i = 0; i < 100; ++i) bytes[size_t(i)] = char(i);
    dirs.write_file("NODE1/R.DAT", bytes);
    RecordFile file(42, BbsDir::node, "R.DAT");
    file.open_by_name();
    // 100 bytes hold two whole records (84 bytes); the 16 left over do not count.
    EXPECT_EQ(file.count(), 2);
    ASSERT_TRUE(file.read(2));
    // Each byte holds its own offset, so the first byte of record 2 is 42.
    EXPECT_EQ(file.record[0], 42);
    // Record 3 starts at byte 84: the file ends before it is whole.
    EXPECT_FALSE(file.read(3));
    EXPECT_EQ(file.record[0], 42) << "a failed read keeps the buffer";
    std::memset(file.record.data(), 0xAB, 42);
    // Writing record 3 fills bytes 84 to 125, replacing the partial record and growing the file to
    // 126.
    ASSERT_TRUE(file.write(3));
    EXPECT_EQ(file.count(), 3);
    std::string after = dirs.read_file("NODE1/R.DAT");
    ASSERT_EQ(after.size(), 126u);
    EXPECT_EQ(uint8_t(after[84]), 0xAB);
    EXPECT_EQ(uint8_t(after[83]), 83);
    file.close();
    EXPECT_EQ(file.count(), 0);
    EXPECT_FALSE(file.read(1));
}

// An update reads, changes and writes a record while it holds the record's
// lock the whole time: another open cannot lock the region meanwhile.
TEST_F(RecordFileTest, UpdateHoldsTheLockFromTheReadToTheWrite)
{
    dirs.write_file("NODE1/U.DAT", std::string(42, 'a') + std::string(42, 'b'));
    RecordFile file(42, BbsDir::node, "U.DAT");
    file.open_by_name();
    // Opened with deny-none so that both streams can have the file open; only the region locks
    // keep them apart.
    DosStream* other = dos_fopen(file.path, "r+b", dos_deny_none);
    ASSERT_NE(other, nullptr);
    bool other_got_in = true;
    EXPECT_EQ(file.update(2, [&](std::vector<uint8_t>& record) {
        EXPECT_EQ(record[0], 'b');
        // Tries to lock record 2 (42 bytes from offset 42) between the update's read and its
        // write. The refusal shows that a lock belongs to a stream, since both streams are in this
        // process.
        other_got_in = dos_lock(other, 42, 42);
        record[0] = 'c';
    }), RecordUpdate::done);
    EXPECT_FALSE(other_got_in);
    EXPECT_TRUE(dos_lock(other, 42, 42)) << "given back afterwards";
    dos_fclose(other);
    EXPECT_EQ(file.record[0], 'c');
    EXPECT_EQ(dirs.read_file("NODE1/U.DAT"), std::string(42, 'a') + "c" + std::string(41, 'b'));
    // Record 3 is not there: nothing is changed or written, the buffer kept.
    EXPECT_EQ(file.update(3, [](std::vector<uint8_t>& record) { record[0] = 'x'; }), RecordUpdate::not_read);
    EXPECT_EQ(file.record[0], 'c');
    EXPECT_EQ(dirs.read_file("NODE1/U.DAT").size(), 84u);
    EXPECT_EQ(waited_ms(), 0);
}

TEST_F(RecordFileTest, ShortFileEndsAfterBoundedPasses)
{
    dirs.write_file("NODE1/SHORT.DAT", std::string(10, 'x'));
    RecordFile file(42, BbsDir::node, "SHORT.DAT");
    file.open_by_name();
    EXPECT_FALSE(file.read(1));
    EXPECT_TRUE(file.open_flag) << "the reopen passes leave it open";
    // A record that is not there is no reason to wait; only a refused lock is.
    EXPECT_EQ(waited_ms(), 0);
    EXPECT_EQ(dirs.read_file("NODE1/SHORT.DAT"), std::string(10, 'x'));
}

TEST_F(RecordFileTest, UnopenableFileGoesToTheHook)
{
    RecordFile missing_dir(42, BbsDir::node, "NODIR\\X.DAT");
    missing_dir.open_by_name();
    // One report for each failed open, and the object stays closed, so a later write fails as
    // well.
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(missing_dir.open_flag);
    EXPECT_FALSE(missing_dir.write(1));

    RecordFile long_name(42, BbsDir::node, "X.DAT");
    long_name.open_named(std::string(90, 'A').c_str());
    EXPECT_EQ(errors, 2);
    EXPECT_FALSE(long_name.open_flag);
    EXPECT_EQ(waited_ms(), 0) << "neither failure is worth waiting for";
}

TEST_F(RecordFileTest, LockedTransferWaitsSixtyTimesThenGivesUp)
{
    dirs.write_file("NODE1/L.DAT", std::string(84, 'x'));
    RecordFile file(42, BbsDir::node, "L.DAT");
    file.open_by_name();
    DosStream* other = dos_fopen(file.path, "r+b", dos_deny_none);
    ASSERT_NE(other, nullptr);
    // Covers bytes 42 to 83, which is record 2 alone.
    ASSERT_TRUE(dos_lock(other, 42, 42));

    EXPECT_TRUE(file.read(1)) << "record 1 lies outside the locked region";
    EXPECT_EQ(waited_ms(), 0);
    uint8_t buffer[42];
    // bbs_locked_read works at the stream's current position, so each call needs a seek first.
    dos_fseek(file.stream, 42, SEEK_SET);
    EXPECT_EQ(bbs_locked_read(buffer, 42, 1, file.stream), 0u);
    // 60 attempts with a one-second wait between them make 59 waits; none follows the last.
    EXPECT_EQ(waited_ms(), 59 * 1000);
    dos_fseek(file.stream, 42, SEEK_SET);
    EXPECT_EQ(bbs_locked_read(buffer, 42, 0, file.stream), 0u);
    EXPECT_EQ(waited_ms(), 59 * 1000) << "no lock for 0 bytes";

    // Without sharing no lock is asked for, so the other stream's lock does not stand in the way.
    bbs_share_active = 0;
    EXPECT_TRUE(file.read(2)) << "no lock without sharing";
    EXPECT_EQ(waited_ms(), 59 * 1000);
    bbs_share_active = 1;
    EXPECT_FALSE(file.write(2)) << "every pass refused";
    dos_fclose(other);
}

TEST_F(RecordFileTest, SequenceLockKeepsOthersOutButNotItsOwnTransfers)
{
    RecordFile file(42, BbsDir::node, "G.DAT");
    file.open_by_name();
    {
        BbsSequenceLock guard(file);
        ASSERT_TRUE(guard.held());
        // The sequence lock sits on a guard byte at bbs_guard_offset, far beyond the records, so
        // locking record 1 does not collide with it.
        EXPECT_TRUE(file.write(1));
        EXPECT_TRUE(file.read(1));
        // A record as far out as the guard byte is refused, not waited for.
        int32_t last = int32_t(bbs_guard_offset / 42);
        // The division drops the remainder, so record last + 1 is the one that contains the guard
        // byte. With an offset of 1000, say, last would be 23, and record 24 would span bytes 966
        // to 1007.
        EXPECT_FALSE(file.read(last + 1));
        EXPECT_EQ(waited_ms(), 0);
        // A second guard is refused even on the same RecordFile, so sequences must not be nested.
        BbsSequenceLock second(file);
        EXPECT_FALSE(second.held());
        EXPECT_GE(waited_ms(), 60 * 1000);
    }
    // The inner scope has ended and its guard is given back, so a new one succeeds.
    BbsSequenceLock again(file);
    EXPECT_TRUE(again.held());
}

// A local clock that is set back while the guard is awaited: the wait
// still ends after 60 seconds of delays.
class BackwardClock : public FakeClock {
public:
    // Adds up the delays asked for separately from the time shown. The time shown goes back by
    // each delay, so a wait measured by clock readings alone would not see its limit coming.
    void delay_ms(uint32_t ms) override
    {
        delayed += ms;
        // Far past any bound, move on so that an unbounded wait still ends.
        advance_ms(delayed < 10 * 60 * 1000 ? -int64_t(ms) : 1000000000);
    }
    int64_t delayed = 0;
};

TEST_F(RecordFileTest, SequenceLockWaitIsBoundedWhenTheClockGoesBack)
{
    RecordFile file(42, BbsDir::node, "B.DAT");
    file.open_by_name();
    BbsSequenceLock held(file);
    ASSERT_TRUE(held.held());
    BackwardClock back;
    clock_install(&back);
    BbsSequenceLock second(file);
    // The fake returns before back goes out of scope, since held is destroyed after it and the
    // fixture's teardown comes later still.
    clock_install(&fake);
    EXPECT_FALSE(second.held());
    EXPECT_GE(back.delayed, 60 * 1000);
    EXPECT_LE(back.delayed, 61 * 1000);
}

// A clock for a child process: each wait tells the parent and waits for its
// answer, so the parent can release a lock between two attempts.
class SignallingClock : public FakeClock {
public:
    SignallingClock(int tell, int hear) : tell_(tell), hear_(hear) {}
    void delay_ms(uint32_t ms) override
    {
        FakeClock::delay_ms(ms);
        char byte = 'w';
        // Blocks until the parent answers. Should the pipe fail, 90 sets this apart from the
        // test's own exit codes, and _exit ends the child without running the rest of the test
        // program.
        if (write(tell_, &byte, 1) != 1 || read(hear_, &byte, 1) != 1) _exit(90);
        ++waits;
    }
    int waits = 0;

private:
    int tell_, hear_;
};

// Waits for the child; its exit code, or -1 when a signal ended it.
static int child_exit_code(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RecordFileTest, OtherProcessRetriesUntilTheLockIsReleased)
{
    dirs.write_file("NODE1/P.DAT", std::string(42, 'x'));
    RecordFile file(42, BbsDir::node, "P.DAT");
    file.open_by_name();
    // Locks record 1 before the fork, so the child's first attempt is sure to be refused.
    ASSERT_TRUE(dos_lock(file.stream, 0, 42));
    int to_parent[2], to_child[2];
    ASSERT_EQ(pipe(to_parent), 0);
    ASSERT_EQ(pipe(to_child), 0);
    pid_t child = fork();
    if (child == 0) {
        SignallingClock clock(to_parent[1], to_child[0]);
        clock_install(&clock);
        // The child opens the file itself, so that its lock requests compete with the lock on the
        // parent's stream.
        RecordFile mine(42, BbsDir::node, "P.DAT");
        mine.open_by_name();
        std::memset(mine.record.data(), 'c', 42);
        bool written = mine.write(1);
        // Success needs exactly two waits; otherwise the exit code, 10 plus the waits, tells how
        // many there were.
        _exit(written && clock.waits == 2 ? 0 : 10 + clock.waits);
    }
    char byte;
    ASSERT_EQ(read(to_parent[0], &byte, 1), 1);  // first refusal
    ASSERT_EQ(write(to_child[1], "g", 1), 1);
    ASSERT_EQ(read(to_parent[0], &byte, 1), 1);  // second refusal
    // The child is now held in its second wait. Releasing the lock before answering makes sure
    // that its third attempt finds the record free.
    dos_unlock(file.stream, 0, 42);
    ASSERT_EQ(write(to_child[1], "g", 1), 1);
    EXPECT_EQ(child_exit_code(child), 0);
    EXPECT_EQ(dirs.read_file("NODE1/P.DAT"), std::string(42, 'c'));
}

TEST_F(RecordFileTest, OtherProcessGivesUpAfterSixtyAttempts)
{
    dirs.write_file("NODE1/Q.DAT", std::string(42, 'x'));
    RecordFile file(42, BbsDir::node, "Q.DAT");
    file.open_by_name();
    ASSERT_TRUE(dos_lock(file.stream, 0, 42));
    pid_t child = fork();
    if (child == 0) {
        FakeClock clock;
        clock_install(&clock);
        RecordFile mine(42, BbsDir::node, "Q.DAT");
        mine.open_by_name();
        dos_fseek(mine.stream, 0, SEEK_SET);
        // Calls the transfer directly for a single round of attempts; RecordFile's own write would
        // repeat the round in further passes.
        size_t moved = bbs_locked_write(mine.record.data(), 42, 1, mine.stream);
        // A new FakeClock starts at the same moment as this one did, so the difference is the time
        // waited.
        int64_t waited = clock.local_ms() - FakeClock().local_ms();
        _exit(moved == 0 && waited == 59 * 1000 ? 0 : 1);
    }
    EXPECT_EQ(child_exit_code(child), 0);
    EXPECT_EQ(dirs.read_file("NODE1/Q.DAT"), std::string(42, 'x'));
}

TEST_F(RecordFileTest, StartupCreatesTheMissingFiles)
{
    bbs_startup();
    for (const char* name : {"MAIN/SYSDAT1.DAT", "MAIN/MWORK/MCONF.DAT", "MAIN/MWORK/FAREA.DAT",
                             "MAIN/MWORK/USERS.DAT", "MAIN/MWORK/USERS.SPM", "MAIN/MWORK/USERS.SPF",
                             "MAIN/MWORK/USERS.IDX", "MAIN/MWORK/ALIAS.IDX"})
        EXPECT_TRUE(dirs.exists(name)) << name;
    // Startup leaves the users file open but closes SYSDAT1.DAT again, and the newly created files
    // hold no conferences.
    EXPECT_TRUE(bbs_users.open_flag);
    EXPECT_FALSE(bbs_sysdat1.open_flag);
    EXPECT_EQ(bbs_conference_count, 0);
}
