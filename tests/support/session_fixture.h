// The one fixture of the runtime's tests (term, session, door). Each test
// starts from a fresh process image on the fake clock, with no console, no
// line and program ends turned into a caught exception (ProgramEnded).
//
// SessionTest then sets a session up directly in the control block, as
// start-up would leave it but without running it: a local session with the
// input buffer, the local screen, the built-in status-line layout and its
// keys (the status line off), the built-in texts with a test banner, recorders for the session's
// end and the kernel's messages, and program ends that return to the test
// (exit_no_terminate). use_remote_line makes the session remote.
//
// StartUpTest stops before that, in a temporary working directory: the
// test runs the door's own start-up.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "door/control.h"
#include "platform/host/clock.h"
#include "platform/host/fake_clock.h"
#include "screen/screen.h"
#include "tests/serial/fake_line.h"

using namespace vesk;

// Thrown by the exit handler in place of ending the test program.
struct ProgramEnded {
    int status;
};

struct BufferedKey {
    uint8_t key;
    uint8_t local;
    bool operator==(const BufferedKey&) const = default;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh control block and process state on the fake clock.
    void fresh_process();
    // The session as start-up would leave it (see above); runs the kernel
    // once at the start moment, as start-up's own output does.
    void start_session();
    // Makes the session remote at 9600 BPS over the fake line.
    void use_remote_line();
    // Makes a fresh temporary directory the working directory (dir); the
    // test's end goes back to the old one and removes it.
    void enter_temp_dir();
    // Runs the kernel once more after a session end returned to the test.
    void run_kernel_again();
    // The keys put into the input buffer since the start, in order.
    std::vector<BufferedKey> buffered_keys() const;
    // Puts the characters into the input buffer as the caller's keys.
    void type(const std::string& keys_typed);

    // Cells of the local screen; columns and rows from 1, column first.
    // row_text drops the row's trailing blanks; cells keeps every one.
    static std::string row_text(int row);
    static std::string cells(int column, int row, int count);
    static uint8_t attribute_at(int column, int row);
    static std::string attributes_of_row(int row);
    static ScreenTextInfo text_info();

    FakeClock clock{};
    FakeLine line{};
    int64_t start = 0;
    std::vector<uint8_t> key_array;
    std::vector<uint8_t> source_array;
    std::filesystem::path dir;
    std::filesystem::path old_cwd;
};

class StartUpTest : public SessionTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Frees what a start-up left on the heap and starts a fresh process
    // image in the same directory.
    void fresh_session();
    void write_file(const std::string& name, const std::string& content);
};

// Errorlevels of the session ends and the texts the kernel showed, in order.
extern std::vector<int> session_exits;
extern std::vector<std::string> session_messages;
