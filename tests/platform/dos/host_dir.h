// A fresh temporary directory for host-layer tests, mapped as drive C: and
// made the working directory; the environment and working directory are put
// back and the directory removed afterwards.
#pragma once

#include "platform/dos/dos_path.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace vesk;

// Gives each test its own root_ directory, on which host() builds the paths that write, read and
// mkdir use. SetUp records the earlier state before changing it, and TearDown restores from that.
// A fixture overriding SetUp must call this one first, as root_ is empty until then.
class HostDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vesk-host-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        saved_cwd_ = std::filesystem::current_path();
        const char* c = std::getenv("DOOR_DRIVE_C");
        had_drive_c_ = c != nullptr;
        // Copied, because the setenv below may invalidate the pointer getenv gave.
        if (c) saved_drive_c_ = c;
        setenv("DOOR_DRIVE_C", root_.c_str(), 1);
        ASSERT_TRUE(dos_change_directory("C:\\"));
    }

    void TearDown() override
    {
        dos_change_directory("C:\\");
        std::filesystem::current_path(saved_cwd_);
        if (had_drive_c_)
            setenv("DOOR_DRIVE_C", saved_drive_c_.c_str(), 1);
        else
            unsetenv("DOOR_DRIVE_C");
        unsetenv("DOOR_DRIVE_D");
        std::filesystem::remove_all(root_);
    }

    std::string host(const std::string& relative) const { return root_ + "/" + relative; }

    void write(const std::string& relative, const std::string& bytes) const
    {
        // The temporary stream closes as the statement ends, so a later read sees the bytes; the
        // parent directory must exist.
        std::ofstream(host(relative), std::ios::binary) << bytes;
    }

    std::string read(const std::string& relative) const
    {
        // A file that cannot be opened gives an empty string.
        std::ifstream in(host(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void mkdir(const std::string& relative) const
    {
        std::filesystem::create_directories(host(relative));
    }

    std::string root_;

private:
    std::filesystem::path saved_cwd_;
    std::string saved_drive_c_;
    // Tells an unset variable from one set to an empty string.
    bool had_drive_c_ = false;
};
