// A fresh door session for each test: a fake clock, a temporary working
// directory, no console, and program ends turned into a caught exception.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/control.h"
#include "platform/clock.h"
#include "platform/process.h"

// Thrown by the exit handler in place of ending the test program.
struct ProgramEnded {
    int status;
};

inline void throw_program_ended(int status) { throw ProgramEnded{status}; }

class DoorSessionTest : public ::testing::Test {
protected:
    // 2026-01-01 00:00, a Thursday.
    FakeClock clock{1767225600};
    std::filesystem::path old_cwd;
    std::filesystem::path dir;

    void SetUp() override
    {
        clock_install(&clock);
        host_set_exit_handler(throw_program_ended);
        setenv("DOOR_CONSOLE", "none", 1);
        for (const char* name : {"TASK", "RA", "QUICK", "PCB", "BBS"}) unsetenv(name);
        old_cwd = std::filesystem::current_path();
        std::string templ = (std::filesystem::temp_directory_path() / "door_test_XXXXXX").string();
        dir = mkdtemp(templ.data());
        std::filesystem::current_path(dir);
        door_control_reset();
    }

    // Frees what a session left on the heap and starts a fresh process image.
    void fresh_session()
    {
        for (char*& slot : door.line_slots) std::free(slot);
        std::free(door.input_key_array);
        std::free(door.input_source_array);
        std::free(door_rt.saved_directory);
        door_control_reset();
        std::filesystem::current_path(dir);
    }

    void TearDown() override
    {
        fresh_session();
        std::filesystem::current_path(old_cwd);
        std::filesystem::remove_all(dir);
        host_set_exit_handler(nullptr);
        clock_install(nullptr);
    }

    void write_file(const std::string& name, const std::string& content)
    {
        std::ofstream(dir / name, std::ios::binary) << content;
    }
};
