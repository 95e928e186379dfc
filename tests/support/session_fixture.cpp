// The one fixture of the runtime's tests.
#include "tests/support/session_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "door/log.h"
#include "door/runtime.h"
#include "door/texts.h"
#include "platform/console/keyboard.h"
#include "platform/host/process.h"
#include "platform/pc/video.h"
#include "serial/serial.h"
#include "session/kernel.h"
#include "session/status_line.h"
#include "term/input.h"
#include "tests/support/bare_session.h"

using namespace vesk;

// Globals, not fixture members, because the hooks that fill them are plain functions with no
// pointer to the running test. fresh_process empties them, so nothing carries over from the test
// before.
std::vector<int> session_exits;
std::vector<std::string> session_messages;

namespace {

// Marks a slot no key has reached. buffered_keys stops at the first source with this value, so a
// key must not be buffered with 0xEE as its source.
constexpr uint8_t unused_slot = 0xEE;
constexpr uint16_t slots = 256;

void record_exit(uint16_t errorlevel) { session_exits.push_back(errorlevel); }

void record_message(const char* text) { session_messages.emplace_back(text); }

[[noreturn]] void throw_program_end(int status) { throw ProgramEnded{status}; }

}  // namespace

void SessionTest::SetUp()
{
    fresh_process();
    start_session();
}

// Puts back the state that outlives a test, because all tests of the program share one process.
// The environment is set here as well, so that variables of the shell that started the tests do
// not reach the code under test.
void SessionTest::fresh_process()
{
    clock_install(&clock);
    host_set_exit_handler(throw_program_end);
    setenv("DOOR_CONSOLE", "none", 1);
    setenv("DOOR_CONSOLE_SOCKET", "none", 1);
    for (const char* name : {"TASK", "RA", "QUICK", "PCB", "BBS"}) unsetenv(name);
    door_runtime_reset();
    keyboard_clear();
    serial_install_device(nullptr);
    video_reset();
    status_page = status_page_off;
    session_exits.clear();
    session_messages.clear();
}

void SessionTest::start_session()
{
    // The session gets raw pointers into these vectors, so they must have their full size before
    // bare_session_start and must not be resized while the session runs.
    key_array.assign(slots, unused_slot);
    source_array.assign(slots, unused_slot);
    bare_session_start({.keys = key_array.data(), .sources = source_array.data(), .slots = slots,
                        .output_window = false, .attribute_unknown = false, .timers = false});
    door.status_layout = door_status_builtin_layout;
    door_status_builtin_layout(status_message_set_up);

    door_set_builtin_texts();
    door.text_status_banner = "Vesk test banner";

    // Every time below derives from this one reading, so deadlines are exact on the fake clock: a
    // start of 1000 puts the next minute at 1060 and the next status time at 1003.
    start = clock_seconds();
    door.door_start_time = start;
    door.last_activity_time = start;
    door.next_minute_time = start + 60;
    door.next_status_time = start + 3;
    door.status_enabled = 1;
    door.status_enabled_seen = 1;
    door.inactivity_timeout = 200;
    door.inactivity_warning = 10;
    door.user_time_left = 60;
    door.time_left_at_start = 60;
    door.remote_keys_enabled = 1;
    door.user_security = 10;

    // The end-of-session settings and both recorders must be in place before the kernel call
    // below, so that whatever it reports is already caught.
    door.exit_no_terminate = 1;
    door_log_close = record_exit;
    door.kernel_message_hook = record_message;

    // The first run at the start moment, as start-up's own output makes it:
    // the inactivity count is switched on from here.
    door_kernel();
}

void SessionTest::TearDown()
{
    // dir is empty unless enter_temp_dir succeeded. The old working directory comes back first, so
    // that the process does not stay in a directory that is being removed.
    if (!dir.empty()) {
        std::filesystem::current_path(old_cwd);
        std::filesystem::remove_all(dir);
    }
    door_log_close = nullptr;
    door_log_write = nullptr;
    host_set_exit_handler(nullptr);
    serial_install_device(nullptr);
    keyboard_clear();
    // The control block outlives the fixture, while the vectors behind these pointers do not. The
    // fake clock and the fake line are members too, hence their removal here.
    door.input_key_array = nullptr;
    door.input_source_array = nullptr;
    clock_install(nullptr);
}

void SessionTest::enter_temp_dir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "vesk_test_XXXXXX").string();
    // On failure this returns with dir still empty, so TearDown neither changes the working
    // directory nor removes anything.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    old_cwd = std::filesystem::current_path();
    dir = templ;
    std::filesystem::current_path(dir);
}

void SessionTest::use_remote_line()
{
    serial_install_device(&line);
    door.baud_rate = 9600;
    door.baud_rate_at_start = 9600;
}

void SessionTest::run_kernel_again()
{
    door_rt.runtime_started = 1;
    door_kernel();
}

std::vector<BufferedKey> SessionTest::buffered_keys() const
{
    std::vector<BufferedKey> keys;
    // Relies on the slots being filled from index 0 upwards; a completely full buffer ends the
    // loop by its size.
    for (uint16_t i = 0; i < key_array.size() && source_array[i] != unused_slot; ++i)
        keys.push_back({key_array[i], source_array[i]});
    return keys;
}

void SessionTest::type(const std::string& keys_typed)
{
    // The cast keeps characters from 0x80 up at their byte value where char is signed. Source 0
    // stands for the caller, not the local keyboard.
    for (char ch : keys_typed) door_buffer_key(static_cast<uint8_t>(ch), 0);
}

std::string SessionTest::cells(int column, int row, int count)
{
    std::string text;
    // A cell is two bytes, character then attribute. With 80 columns, column 3 of row 2 has its
    // character at (80 + 3 - 1) * 2 = 164 and its attribute at 165. Cells past the right edge are
    // left out, so the result can be shorter than count.
    for (int c = column; c < column + count && c <= video_columns; ++c)
        text += static_cast<char>(video_memory()[((row - 1) * video_columns + c - 1) * 2]);
    return text;
}

std::string SessionTest::row_text(int row)
{
    const std::string text = cells(1, row, video_columns);
    // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an empty
    // string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

uint8_t SessionTest::attribute_at(int column, int row)
{
    return video_memory()[((row - 1) * video_columns + column - 1) * 2 + 1];
}

std::string SessionTest::attributes_of_row(int row)
{
    std::string attributes;
    for (int column = 1; column <= video_columns; ++column)
        attributes += static_cast<char>(attribute_at(column, row));
    return attributes;
}

ScreenTextInfo SessionTest::text_info()
{
    ScreenTextInfo info;
    screen_get_text_info(&info);
    return info;
}

// Leaves out SessionTest::SetUp on purpose: with no start_session, the input buffers come from the
// start-up the test runs and not from the fixture's vectors.
void StartUpTest::SetUp()
{
    fresh_process();
    enter_temp_dir();
}

void StartUpTest::fresh_session()
{
    // The pointers are read from the control block, so they are freed before the reset. free
    // accepts null, which covers a start-up that ended early. A test that called start_session
    // must not come here, since its input buffers belong to vectors.
    for (char*& slot : door.line_slots) std::free(slot);
    std::free(door.input_key_array);
    std::free(door.input_source_array);
    std::free(door_rt.exitinfo_base_record);
    std::free(door_rt.exitinfo_extension);
    std::free(door_rt.exitinfo_large_record);
    door_runtime_reset();
    std::filesystem::current_path(dir);
}

void StartUpTest::TearDown()
{
    // Must come first: SessionTest::TearDown sets the input buffer pointers to null, after which
    // they could no longer be freed, and removes the directory that fresh_session changes into.
    fresh_session();
    SessionTest::TearDown();
}

void StartUpTest::write_file(const std::string& name, const std::string& content)
{
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // door reads it.
    std::ofstream(dir / name, std::ios::binary) << content;
}
