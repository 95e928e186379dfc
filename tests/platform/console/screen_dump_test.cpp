// The screen dump: SIGUSR1 asks, the next service writes the 4000 bytes.
#include "platform/console/screen_dump.h"

#include "platform/pc/video.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;

namespace {

// Checks that a dump of the video page is requested by SIGUSR1 but written later, by the service
// call, to the file named in DOOR_SCREEN_DUMP. Each test gets its own temporary directory, a reset
// screen and an installed handler. The signal handler, the environment and the video memory belong
// to the whole process, so the setting and the screen are put back afterwards.
class ScreenDump : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "screen_dump_XXXXXX";
        // mkdtemp writes the chosen name over the X's in place, so it needs a modifiable string.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/SCREEN.BIN";
        video_reset();
        screen_dump_install();
    }
    // rmdir removes only an empty directory, so the names the tests may create go first; unlinking
    // one that does not exist just fails.
    void TearDown() override
    {
        unsetenv("DOOR_SCREEN_DUMP");
        unlink(path_.c_str());
        unlink((path_ + ".tmp").c_str());
        unlink((dir_ + "/other").c_str());
        rmdir(dir_.c_str());
        video_reset();
    }

    static std::string read_file(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::string page()
    {
        return std::string(reinterpret_cast<const char*>(video_memory()), video_page_bytes);
    }
    bool exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

    std::string dir_, path_;
};

TEST_F(ScreenDump, SignalThenServiceWritesTheWholePage)
{
    setenv("DOOR_SCREEN_DUMP", path_.c_str(), 1);
    // Multiplying by 7 runs through all 256 byte values before repeating, so shifted or missing
    // bytes would show.
    for (int i = 0; i < video_page_bytes; ++i) video_memory()[i] = static_cast<uint8_t>(i * 7);
    screen_dump_service();
    EXPECT_FALSE(exists(path_)) << "no dump without the signal";

    raise(SIGUSR1);
    EXPECT_FALSE(exists(path_)) << "the handler itself writes nothing";
    screen_dump_service();
    EXPECT_EQ(read_file(path_), page());
    EXPECT_FALSE(exists(path_ + ".tmp"));

    // A second request replaces the file whole; one request, one dump.
    video_memory()[0] = 'N';
    raise(SIGUSR1);
    screen_dump_service();
    EXPECT_EQ(read_file(path_), page());
    unlink(path_.c_str());
    screen_dump_service();
    EXPECT_FALSE(exists(path_));
}

// Started with the signal held back (by the program that runs the door), a
// request made before the handler is there waits for it and is served.
TEST_F(ScreenDump, RequestHeldBackBeforeTheInstallIsServed)
{
    setenv("DOOR_SCREEN_DUMP", path_.c_str(), 1);
    // SetUp has already installed the handler; the default action is put back to imitate a program
    // that has just started.
    signal(SIGUSR1, SIG_DFL);
    sigset_t dump_signal, old_mask;
    sigemptyset(&dump_signal);
    sigaddset(&dump_signal, SIGUSR1);
    sigprocmask(SIG_BLOCK, &dump_signal, &old_mask);
    raise(SIGUSR1);  // would end the program if it were let in now
    // Must also unblock the signal, so that the pending request reaches the new handler before the
    // service call looks for it.
    screen_dump_install();
    screen_dump_service();
    EXPECT_EQ(read_file(path_), page());
    sigset_t now;
    // Restores the old mask and fetches the one the install left, which must no longer block
    // SIGUSR1.
    sigprocmask(SIG_SETMASK, &old_mask, &now);
    EXPECT_FALSE(sigismember(&now, SIGUSR1));
}

TEST_F(ScreenDump, WithoutTheSettingTheRequestIsDropped)
{
    raise(SIGUSR1);
    screen_dump_service();
    setenv("DOOR_SCREEN_DUMP", path_.c_str(), 1);
    // The first service call used up the request, so setting the path afterwards does not bring it
    // back.
    screen_dump_service();
    EXPECT_FALSE(exists(path_));
}

TEST_F(ScreenDump, WriteFailsCleanlyAndNeverFollowsALinkAtTheTemporaryName)
{
    EXPECT_FALSE(screen_dump_write((dir_ + "/missing/SCREEN.BIN").c_str()));
    EXPECT_FALSE(screen_dump_write(""));

    std::string other = dir_ + "/other";
    { std::ofstream(other) << "keep"; }
    // Occupies the temporary name with a link; writing through it would overwrite "keep" in the
    // other file.
    ASSERT_EQ(symlink(other.c_str(), (path_ + ".tmp").c_str()), 0);
    EXPECT_TRUE(screen_dump_write(path_.c_str()));
    EXPECT_EQ(read_file(other), "keep");
    EXPECT_EQ(read_file(path_), page());
}

}  // namespace
