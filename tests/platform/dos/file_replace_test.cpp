// Replacing a file whole: access rights kept exactly (ACL, mode, owner),
// bytes already there not written again, a file the process may not write
// left alone, an in-place rewrite where no temporary file can be made, and
// stale temporary files of killed writers removed.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/dos/file_replace.h"
#include "tests/platform/dos/host_dir.h"
#include "tests/support/access_rights.h"

using namespace vesk;

namespace {

constexpr int nobody = 65534;

struct stat stat_of(const std::string& path)
{
    struct stat st{};
    stat(path.c_str(), &st);
    return st;
}

// The names in a directory.
std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// What a replacement run in a child as nobody did.
struct ChildResult {
    bool ok = false;
    std::string error, note;
};

class FileReplaceTest : public HostDir {
protected:
    // Replaces C:\dir\F.TXT with bytes; in a child as nobody when asked.
    ChildResult replace(const std::string& bytes, bool as_nobody = false, bool keep_rest = false,
                        rlim_t size_limit = RLIM_INFINITY)
    {
        ChildResult result;
        if (!as_nobody) {
            result.ok = dos_replace_file("C:\\D\\F.TXT", bytes, keep_rest, result.error, &result.note);
            return result;
        }
        int ends[2];
        if (pipe(ends) != 0) return result;
        pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            rlimit limit{size_limit, size_limit};
            if (size_limit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
            if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(3);
            ChildResult r;
            r.ok = dos_replace_file("C:\\D\\F.TXT", bytes, keep_rest, r.error, &r.note);
            std::string said = std::string(r.ok ? "1" : "0") + r.error + '\n' + r.note;
            (void)!::write(ends[1], said.data(), said.size());
            _exit(0);
        }
        close(ends[1]);
        std::string said;
        char buffer[512];
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
        close(ends[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (said.empty()) return result;
        size_t newline = said.find('\n');
        result.ok = said[0] == '1';
        result.error = said.substr(1, newline - 1);
        result.note = said.substr(newline + 1);
        return result;
    }
    std::string file() const { return host("D/F.TXT"); }
    void SetUp() override
    {
        HostDir::SetUp();
        chmod(root_.c_str(), 0755);  // another user reaches D
        mkdir("D");
        write("D/F.TXT", "old bytes\r\n");
    }
};

// 0600 with an entry for another user: the ACL and the mode come back as
// they were, as getfacl shows them; so do plain modes from 0400 to 0777.
TEST_F(FileReplaceTest, AccessRightsKeptExactly)
{
    chmod(file().c_str(), 0600);
    acl_t acl = acl_from_text("u::rw-,u:nobody:rw-,g::---,m::rw-,o::---");
    ASSERT_NE(acl, nullptr);
    ASSERT_EQ(acl_set_file(file().c_str(), ACL_TYPE_ACCESS, acl), 0);
    acl_free(acl);
    std::string before = acl_text(file());
    mode_t mode_before = stat_of(file()).st_mode;
    ino_t inode_before = stat_of(file()).st_ino;
    ChildResult r = replace("new bytes\r\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(read("D/F.TXT"), "new bytes\r\n");
    EXPECT_NE(stat_of(file()).st_ino, inode_before);  // replaced, not rewritten
    EXPECT_EQ(acl_text(file()), before);
    EXPECT_EQ(stat_of(file()).st_mode, mode_before);
    // The user the entry names may still write it.
    if (geteuid() == 0) {
        EXPECT_TRUE(replace("nobody's bytes", true).ok);
    }

    for (mode_t mode : {0200, 0600, 0640, 0604, 0660, 0666, 0777, 02750}) {
        SCOPED_TRACE(mode);
        write("D/F.TXT", "old");
        acl_t plain = acl_from_mode(0600);
        ASSERT_EQ(acl_set_file(file().c_str(), ACL_TYPE_ACCESS, plain), 0);
        acl_free(plain);
        chmod(file().c_str(), mode);
        ASSERT_TRUE(replace(std::to_string(mode)).ok);
        EXPECT_EQ(stat_of(file()).st_mode & 07777, mode);
        EXPECT_EQ(acl_text(file()), "user::" + std::string(mode & 0400 ? "r" : "-") + (mode & 0200 ? "w" : "-") +
                                        (mode & 0100 ? "x" : "-") + "\ngroup::" + (mode & 040 ? "r" : "-") +
                                        (mode & 020 ? "w" : "-") + (mode & 010 ? "x" : "-") + "\nother::" +
                                        (mode & 04 ? "r" : "-") + (mode & 02 ? "w" : "-") + (mode & 01 ? "x" : "-") +
                                        "\n");
    }
    // Owner and group stay, even where they are not the writer's.
    if (geteuid() != 0) return;
    chown(file().c_str(), nobody, nobody);
    ASSERT_TRUE(replace("owned by nobody").ok);
    EXPECT_EQ(stat_of(file()).st_uid, uid_t(nobody));
    EXPECT_EQ(stat_of(file()).st_gid, gid_t(nobody));
}

// Bytes the file already holds are not written again: the same file stays.
TEST_F(FileReplaceTest, EqualBytesAreNotWrittenAgain)
{
    struct stat before = stat_of(file());
    timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, file().c_str(), old_times, 0);
    ASSERT_TRUE(replace("old bytes\r\n").ok);
    EXPECT_EQ(stat_of(file()).st_ino, before.st_ino);
    EXPECT_EQ(stat_of(file()).st_mtime, 1000000000);
    // With keep_rest only the start is compared.
    ASSERT_TRUE(replace("old", false, true).ok);
    EXPECT_EQ(stat_of(file()).st_mtime, 1000000000);
    ASSERT_TRUE(replace("new", false, true).ok);
    EXPECT_EQ(read("D/F.TXT"), "new bytes\r\n");
    ASSERT_TRUE(replace("old bytes").ok);  // shorter is not equal
    EXPECT_EQ(read("D/F.TXT"), "old bytes");
}

// A file the process may not write is not replaced, though its directory
// may be written: read-only for everyone (even for root), or without write
// permission for this user.
TEST_F(FileReplaceTest, FileThatMayNotBeWrittenStays)
{
    chmod(file().c_str(), 0444);
    ChildResult r = replace("new");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "it is read-only");
    EXPECT_EQ(read("D/F.TXT"), "old bytes\r\n");
    EXPECT_EQ(names_in(host("D")), std::vector<std::string>{"F.TXT"});

    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    chmod(host("D").c_str(), 0777);
    chmod(file().c_str(), 0644);
    r = replace("new", true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "it may not be written: Permission denied");
    EXPECT_EQ(read("D/F.TXT"), "old bytes\r\n");
    EXPECT_EQ(names_in(host("D")), std::vector<std::string>{"F.TXT"});
}

// Where no temporary file can be made beside the file (a root-owned 0755
// directory, the writer another user), or a new file could not keep the old
// one's owner, the file is rewritten in place, and the note says why.
TEST_F(FileReplaceTest, InPlaceWhereNoTemporaryFileCanTakeItsPlace)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    chmod(host("D").c_str(), 0755);
    chown(file().c_str(), nobody, nobody);
    chmod(file().c_str(), 0600);
    ino_t inode = stat_of(file()).st_ino;
    ChildResult r = replace("new bytes, longer than the old ones\n", true);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.note, "no temporary file beside it: Permission denied");
    EXPECT_EQ(read("D/F.TXT"), "new bytes, longer than the old ones\n");
    r = replace("short\n", true);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(read("D/F.TXT"), "short\n");
    EXPECT_EQ(stat_of(file()).st_ino, inode);
    EXPECT_EQ(stat_of(file()).st_mode & 07777, 0600u);

    // A rewrite that fails halfway (a file-size limit) puts the old bytes
    // back.
    r = replace(std::string(100, 'x'), true, false, 20);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "write failed: File too large");
    EXPECT_EQ(read("D/F.TXT"), "short\n");

    // A root-owned file that nobody may write, in a directory nobody may
    // write: a new file would be nobody's.
    chmod(host("D").c_str(), 0777);
    chown(file().c_str(), 0, 0);
    chmod(file().c_str(), 0666);
    r = replace("by nobody\n", true);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.note, "its owner cannot be kept by a new file: Operation not permitted");
    EXPECT_EQ(read("D/F.TXT"), "by nobody\n");
    EXPECT_EQ(stat_of(file()).st_uid, 0u);
    EXPECT_EQ(stat_of(file()).st_ino, inode);
    EXPECT_EQ(names_in(host("D")), std::vector<std::string>{"F.TXT"});
}

// Temporary files of this file's name left by a killed writer go once they
// are older than a minute, unless a process holds them; others stay.
TEST_F(FileReplaceTest, StaleTemporaryFilesAreRemoved)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    auto leave = [&](const std::string& name, time_t age) {
        write("D/" + name, "a caller's password");
        timespec times[2] = {{now.tv_sec - age, 0}, {now.tv_sec - age, 0}};
        utimensat(AT_FDCWD, host("D/" + name).c_str(), times, 0);
    };
    leave(".F.TXT.a1B2c3", 120);   // stale
    leave(".F.TXT.Zz9900", 61);    // stale
    leave(".F.TXT.fresh0", 10);    // a writer may still be at it
    leave(".F.TXT.held00", 120);   // held by a writer
    leave(".G.TXT.a1B2c3", 120);   // another file's
    leave(".F.TXT.a1B2c", 120);    // not of the pattern
    leave("F.TXT.a1B2c3", 120);
    int held = open(host("D/.F.TXT.held00").c_str(), O_RDWR);
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
    ASSERT_TRUE(replace("new").ok);
    close(held);
    EXPECT_EQ(names_in(host("D")), (std::vector<std::string>{".F.TXT.a1B2c", ".F.TXT.fresh0", ".F.TXT.held00",
                                                            ".G.TXT.a1B2c3", "F.TXT", "F.TXT.a1B2c3"}));
    // A write-back with nothing to write sweeps as well.
    leave(".F.TXT.a1B2c3", 120);
    ASSERT_TRUE(replace("new").ok);
    EXPECT_FALSE(std::filesystem::exists(host("D/.F.TXT.a1B2c3")));
}

}  // namespace
