// DOS paths on the host: separators, names without regard to case, drive
// letters through DOOR_DRIVE_X, the current directory as DOS reports it.
#include "platform/dos/dos_path.h"

#include "host_dir.h"

using namespace vesk;

namespace {

class DosPath : public HostDir {};

TEST_F(DosPath, ResolvesEachComponentWithoutRegardToCase)
{
    mkdir("Nwork/Sub");
    write("Nwork/Sub/Language.MNU", "x");
    struct Case {
        const char* dos;
        const char* host;  // relative to the drive root
    } cases[] = {
        {"C:\\NWORK\\SUB\\LANGUAGE.MNU", "Nwork/Sub/Language.MNU"},
        {"c:/nwork/sub/language.mnu", "Nwork/Sub/Language.MNU"},
        {"\\Nwork\\Sub\\Language.MNU", "Nwork/Sub/Language.MNU"},
        // a new file keeps its name as given, in the directory that exists
        {"C:\\NWORK\\SUB\\NewFile.Txt", "Nwork/Sub/NewFile.Txt"},
        // below a missing directory nothing more is matched
        {"C:\\NWORK\\Missing\\SUB", "Nwork/Missing/SUB"},
        {"C:\\\\NWORK\\\\.\\SUB\\", "Nwork/Sub"},
    };
    for (const Case& c : cases) {
        std::string host;
        ASSERT_TRUE(dos_host_path(c.dos, host)) << c.dos;
        EXPECT_EQ(host, root_ + "/" + c.host) << c.dos;
    }
}

// A DOS ".." takes the directory before it away and at the root of the drive
// stays there, also when a relative path climbs above the working directory.
TEST_F(DosPath, DotDotAtTheRootOfADriveStaysThere)
{
    mkdir("Node1/Nwork");
    struct Case {
        const char* cwd;
        const char* dos;
        std::string host;
    } cases[] = {
        {"C:\\", "C:\\..\\..\\etc", root_ + "/etc"},
        {"C:\\", "C:\\NODE1\\..\\..\\..\\etc\\passwd", root_ + "/etc/passwd"},
        {"C:\\", "\\..\\NODE1\\.\\NWORK", root_ + "/Node1/Nwork"},
        {"C:\\", "..\\..\\etc", "etc"},
        {"C:\\NODE1", "..\\..\\..\\etc", "../etc"},
        {"C:\\NODE1\\NWORK", "..\\..\\X", "../../X"},
        {"C:\\NODE1\\NWORK", "..\\NWORK\\..\\..\\..\\..\\X", "../../X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cwd) + " " + c.dos);
        ASSERT_TRUE(dos_change_directory(c.cwd));
        std::string host;
        ASSERT_TRUE(dos_host_path(c.dos, host));
        EXPECT_EQ(host, c.host);
    }
}

// A path that begins with "/" is the host's, whatever drive C: maps to, and
// is taken as written: what exists exactly is used, and a name is matched
// without regard to case only below it.
TEST_F(DosPath, HostPathsAreTakenAsWritten)
{
    mkdir("bbs/main/mwork");
    mkdir("bbs/MAIN");
    write("bbs/MAIN/SYSDAT1.DAT", "twin");
    write("bbs/main/Users.Dat", "x");
    struct Case {
        std::string path;
        std::string host;
    } cases[] = {
        {root_ + "/bbs/main/SYSDAT1.DAT", root_ + "/bbs/main/SYSDAT1.DAT"},  // new: not the twin's
        {root_ + "/bbs/main\\MWORK\\USERS.IDX", root_ + "/bbs/main/mwork/USERS.IDX"},
        {root_ + "/bbs/main/USERS.DAT", root_ + "/bbs/main/Users.Dat"},
        {root_ + "/bbs/MAIN/SYSDAT1.DAT", root_ + "/bbs/MAIN/SYSDAT1.DAT"},
        {root_ + "/bbs/main/../MAIN/sysdat1.dat", root_ + "/bbs/main/../MAIN/SYSDAT1.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string host;
        ASSERT_TRUE(dos_host_path(c.path.c_str(), host));
        EXPECT_EQ(host, c.host);
    }
    // A DOS path keeps its case-blind matching.
    std::string host;
    ASSERT_TRUE(dos_host_path("C:\\BBS\\MAIN\\sysdat1.dat", host));
    EXPECT_EQ(host, root_ + "/bbs/MAIN/SYSDAT1.DAT");
}

TEST_F(DosPath, PrefersTheExactNameWhenTwoDifferOnlyInCase)
{
    write("DATA.DAT", "upper");
    write("data.dat", "lower");
    std::string host;
    ASSERT_TRUE(dos_host_path("C:\\data.dat", host));
    EXPECT_EQ(host, root_ + "/data.dat");
    ASSERT_TRUE(dos_host_path("C:\\Data.dat", host));
    EXPECT_EQ(host, root_ + "/DATA.DAT");  // the smallest name, every time
}

TEST_F(DosPath, RelativePathsFollowTheWorkingDirectory)
{
    mkdir("Node1/Nwork");
    ASSERT_TRUE(dos_change_directory("c:\\node1"));
    EXPECT_EQ(dos_current_drive(), 2);
    EXPECT_EQ(dos_current_directory(), "C:\\Node1");
    std::string host;
    ASSERT_TRUE(dos_host_path("NWORK\\DOORS.TMP", host));
    EXPECT_EQ(host, "Nwork/DOORS.TMP");
    ASSERT_TRUE(dos_host_path("C:NWORK", host));
    EXPECT_EQ(host, "Nwork");
    ASSERT_TRUE(dos_change_directory("C:\\"));
    EXPECT_EQ(dos_current_directory(), "C:\\");
    EXPECT_FALSE(dos_change_directory("C:\\NoSuchDir"));
    EXPECT_EQ(dos_current_directory(), "C:\\");
}

TEST_F(DosPath, CurrentDirectoryThroughALinkedDriveRoot)
{
    mkdir("bbs/Node1");
    std::string link = root_ + "/link";
    ASSERT_EQ(symlink((root_ + "/bbs").c_str(), link.c_str()), 0);
    setenv("DOOR_DRIVE_C", link.c_str(), 1);
    ASSERT_TRUE(dos_change_directory("C:\\NODE1"));
    EXPECT_EQ(dos_current_directory(), "C:\\Node1");
    setenv("DOOR_DRIVE_C", root_.c_str(), 1);
}

TEST_F(DosPath, DriveLettersNeedASetting)
{
    std::string host = "stale";
    EXPECT_FALSE(dos_host_path("D:\\FILE.TXT", host));
    EXPECT_TRUE(host.empty());
    EXPECT_FALSE(dos_change_directory("D:\\"));

    mkdir("other/");
    setenv("DOOR_DRIVE_D", (root_ + "/other/").c_str(), 1);
    ASSERT_TRUE(dos_host_path("d:\\FILE.TXT", host));
    EXPECT_EQ(host, root_ + "/other/FILE.TXT");
    ASSERT_TRUE(dos_change_directory("D:\\"));
    EXPECT_EQ(dos_current_drive(), 3);
    EXPECT_EQ(dos_current_directory(), "D:\\");
    // a rooted path without a drive is on the current drive
    ASSERT_TRUE(dos_host_path("\\X", host));
    EXPECT_EQ(host, root_ + "/other/X");
}

TEST_F(DosPath, DriveCIsTheRootWithoutASetting)
{
    unsetenv("DOOR_DRIVE_C");
    std::string host;
    ASSERT_TRUE(dos_host_path("C:\\TMP", host));
    EXPECT_EQ(host, "/tmp");
}

}  // namespace
