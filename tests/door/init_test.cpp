// Start-up: the lazy-start guard, the node number, the time limit, local
// sessions, the drop-file failure, the hooks' order, the defaults and the
// opening of the caller's line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "door/config.h"
#include "door/control.h"
#include "door/exit.h"
#include "door/init.h"
#include "door/log.h"
#include "door/runtime.h"
#include "serial/serial.h"
#include "session/status_line.h"
#include "term/output.h"
#include "tests/support/session_fixture.h"

using namespace vesk;

namespace {

using DoorInitTest = StartUpTest;

// A second start-up would set the local session's 60 minutes again and allocate new line buffers.
// The 5 minutes and the unchanged pointer show that the running session was left alone.
TEST_F(DoorInitTest, SecondCallDoesNothing)
{
    door.local_mode = 1;
    door_init();
    EXPECT_TRUE(door_rt.runtime_started);
    char* slot = door.line_slots[0];
    door.user_time_left = 5;
    door_init();
    EXPECT_EQ(door.user_time_left, 5);
    EXPECT_EQ(door.line_slots[0], slot);
}

TEST_F(DoorInitTest, OutputBeforeStartUpStartsTheDoor)
{
    // Local mode has to be set before the first output, since the start-up inside door_printf
    // would otherwise look for a drop file and end the program without one.
    door.local_mode = 1;
    door_printf("hello");
    EXPECT_TRUE(door_rt.runtime_started);
    EXPECT_STREQ(door.user_name, "Sysop");
}

TEST_F(DoorInitTest, NodeNumber)
{
    // The TASK variable wins over the configured node, which wins over the application's; -1
    // stands for no configured node, and an application node of 0 becomes 1. A TASK that is set
    // but not a number gives 0 and does not fall back to the configured 5.
    struct Case {
        const char* task;  // null: unset
        int16_t config_node;
        uint16_t app_node;
        uint16_t expected;
    } cases[] = {
        {"7", -1, 3, 7},
        {"node", 5, 3, 0},  // not a number
        {nullptr, 5, 3, 5},
        {nullptr, -1, 3, 3},
        {nullptr, -1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task ? c.task : "unset");
        fresh_session();
        // The environment is not part of the session, so each case sets or removes the variable
        // itself.
        if (c.task)
            setenv("TASK", c.task, 1);
        else
            unsetenv("TASK");
        door_rt.config_node = c.config_node;
        door.node_number = c.app_node;
        door.local_mode = 1;
        door_init();
        EXPECT_EQ(door.node_number, c.expected);
    }
    // Removed again, or later tests in this process would take their node from it.
    unsetenv("TASK");
}

TEST_F(DoorInitTest, DoorTimeLimit)
{
    // Limits from 1 to 1440 minutes, one day, apply; 0 and 1441 leave the time alone. A limit of
    // 30 cuts 45 minutes to 30 and withholds 15, while 20 minutes stay as they are. The large
    // values check that the sums are not squeezed into 16 bits: 99999 - 60 = 99939 withheld.
    struct Case {
        uint16_t max_door_time;
        int32_t left;
        int32_t expected_left;
        int32_t withheld;
    } cases[] = {
        {1441, 45, 45, 0},
        {0, 45, 45, 0},
        {30, 45, 30, 15},
        {30, 20, 20, 0},
        {1440, -1, -1, 0},  // no time left: nothing to withhold
        {1440, 65535, 1440, 65535 - 1440},
        {60, 99999, 60, 99999 - 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max_door_time);
        fresh_session();
        door.disable_flags = disable_drop_file;
        door.max_door_time = c.max_door_time;
        door.user_time_left = c.left;
        door_init();
        // The time before the cut is kept separately, so left and withheld minutes together give
        // it again.
        EXPECT_EQ(door.time_left_at_start, c.left);
        EXPECT_EQ(door.user_time_left, c.expected_left);
        EXPECT_EQ(door.time_withheld, c.withheld);
    }
}

TEST_F(DoorInitTest, DisabledDropFileKeepsTheCallerAsSet)
{
    write_file("DORINFO1.DEF", "x\n");  // would be found (and fail to read)
    // The flag stops the search itself, so the bad file is never opened. Start-up then goes
    // through without a drop file or local mode, where it would otherwise end the program.
    door.disable_flags = disable_drop_file;
    std::strcpy(door.user_name, "Caller Set By App");
    door_init();
    EXPECT_EQ(door.info_type, info_none);
    EXPECT_STREQ(door.user_name, "Caller Set By App");
    EXPECT_EQ(door.baud_rate, 0u);
}

// A local session takes its caller from the system's own data: the sysop's name and the system's
// name as location, with fixed texts where these are empty. ANSI is on and 60 minutes are given.
TEST_F(DoorInitTest, LocalSessionNamesAndLocation)
{
    door.local_mode = 1;
    door_init();
    EXPECT_EQ(door.info_type, info_none);
    EXPECT_STREQ(door.user_name, "Sysop");
    EXPECT_STREQ(door.user_location, "Unknown Location");
    EXPECT_EQ(door.user_ansi, 1);
    EXPECT_EQ(door.user_time_left, 60);

    fresh_session();
    door.local_mode = 1;
    std::strcpy(door.system_name, "Vesk BBS");
    std::strcpy(door.sysop_name, "Ann");
    door_init();
    EXPECT_STREQ(door.user_name, "Ann");
    EXPECT_STREQ(door.user_location, "Vesk BBS");

    fresh_session();
    write_file("VESK.CFG", "SystemName Config BBS\nSysopName Bob\n");
    door.config_reader = door_read_config;
    door.config_file_name = "VESK.CFG";
    door.local_mode = 1;
    // The configuration is read before the caller is filled in and overrides what the application
    // set, so "Config BBS" replaces this name both as system name and as location.
    std::strcpy(door.system_name, "Vesk BBS");
    door_init();
    EXPECT_STREQ(door.user_name, "Bob");
    EXPECT_STREQ(door.user_location, "Config BBS");
    EXPECT_STREQ(door.system_name, "Config BBS");
}

// No drop file is written, and neither local mode nor a hook supplies a session, so door_init has
// to end the program with errorlevel_critical and a message on standard output.
TEST_F(DoorInitTest, UnreadableDropFileEndsWithTheCriticalErrorlevel)
{
    door.errorlevel_critical = 9;
    testing::internal::CaptureStdout();
    // Stays -1 if door_init returns, so a missing end fails the comparison with 9.
    int status = -1;
    try {
        door_init();
    } catch (const ProgramEnded& ended) {
        status = ended.status;
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 9);
    EXPECT_EQ(out, "Critical Error [RavoDodoz]: Unable to read door information (drop) file.\n");
}

// The drop file found by the search, and EXITINFO.BBS beside it in the
// case the BBS stored it: both are read.
TEST_F(DoorInitTest, DropFileAndExitinfoBesideIt)
{
    write_file("DORINFO1.DEF", "VESK BBS\r\nDEMO\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
                               "JANE\r\nCALLER\r\nBERLIN\r\n1\r\n100\r\n45\r\n");
    // A zero-filled record with a single field set. 200 does not fit a signed char, so the reader
    // has to take the byte as unsigned. DORINFO1.DEF gives security 100, so finding 200 afterwards
    // shows that the record took precedence.
    std::string record(452, '\0');
    record[373] = char(200);  // security 200
    // Written in lower case on purpose: on a case-sensitive file system an exact search for the
    // upper-case name would miss it.
    write_file("exitinfo.bbs", record);
    door_init();
    EXPECT_EQ(door.info_type, info_exitinfo_base);
    EXPECT_EQ(door.user_record_loaded, 1);
    EXPECT_EQ(door.user_security, 200);
}

// Counted outside the test, because the callback is a lambda without captures.
int exits_closed = 0;

// The handler registered by the first session still runs when the second one fails in start-up. It
// must find no open session then, so that nothing is written back for a caller who was never read.
TEST_F(DoorInitTest, FatalErrorOfARestartedSessionWritesNothingBack)
{
    door.local_mode = 1;
    door_init();  // registers the end-of-program handler
    door.exit_no_terminate = 1;
    door_exit(0, 0);

    door.local_mode = 0;  // the next session finds no drop file
    exits_closed = 0;
    // Installed only after the first session's exit, so that its regular close is not counted.
    door_log_close = [](uint16_t) { ++exits_closed; };
    testing::internal::CaptureStdout();
    EXPECT_THROW(door_init(), ProgramEnded);
    // Takes the critical error's text off the test output; its wording is checked elsewhere.
    testing::internal::GetCapturedStdout();
    door_exit_hook();  // as the program's end runs it
    door_log_close = nullptr;
    EXPECT_EQ(exits_closed, 0);
    EXPECT_FALSE(door_rt.runtime_started);
}

// When no drop file is found, the hook has two ways to save the start-up: fill in the session and
// name a source in info_type, or switch to local mode. In the first case its 42 minutes are kept,
// in the second the local defaults with 60 minutes follow.
TEST_F(DoorInitTest, NoInfoFileHookCanSupplyTheSession)
{
    door.no_info_file_hook = [] {
        door.info_type = info_dorinfo;
        door.user_time_left = 42;
    };
    door_init();
    EXPECT_EQ(door.info_type, info_dorinfo);
    EXPECT_EQ(door.user_time_left, 42);

    fresh_session();
    door.no_info_file_hook = [] { door.local_mode = 1; };
    door_init();
    EXPECT_EQ(door.info_type, info_none);
    EXPECT_EQ(door.user_time_left, 60);
}

// The hooks append their names here, as lambdas without captures have nowhere else to record them.
std::string hook_order;

TEST_F(DoorInitTest, HooksRunInOrderOnce)
{
    hook_order.clear();
    door.before_config_hook = [] { hook_order += "before_config,"; };
    door.config_reader = [] {
        hook_order += "config_reader,";
        door_read_config();
    };
    door.config_file_name = "NONE.CFG";
    door.no_info_file_hook = [] {
        hook_order += "no_info_file,";
        door.local_mode = 1;
    };
    door_rt.personality_hook = [](const char*) -> uint16_t {
        hook_order += "personality,";
        return 0;
    };
    door.app_status_layout = [](uint8_t message) {
        hook_order += "layout " + std::to_string(message) + ",";
    };
    door.after_init_hook = [] {
        hook_order += "after_init,";
        // The session must count as started before this hook runs; otherwise the call would start
        // again and the hooks would call each other without end.
        door_init();  // runtime operations in hooks do not start again
    };
    door_init();
    door_init();
    // Compares everything up to and including the first "layout 20,", which is 10 characters long.
    // If it is missing, npos + 10 wraps round to 9 and the shortened text cannot match.
    EXPECT_EQ(hook_order.substr(0, hook_order.find("layout 20,") + 10),
              "before_config,config_reader,no_info_file,personality,layout 20,");
    // The last 11 characters are exactly "after_init,", so nothing may be recorded after it.
    // Layout calls between the two checks are left open.
    EXPECT_EQ(hook_order.substr(hook_order.size() - 11), "after_init,");
    EXPECT_EQ(door.status_layout, door.app_status_layout);
    EXPECT_EQ(door_rt.exit_hook_pending, 0);
}

// Values the application set before start-up are kept and empty ones get defaults, as the pairs of
// colours show: 0x1E stays, while its neighbour becomes 0x0C. The exceptions are exit_no_terminate
// and the texts, which start-up sets itself.
TEST_F(DoorInitTest, DefaultsAndKeptValues)
{
    door.local_mode = 1;
    door.baud_rate = 38400;
    door.port_number = 2;
    door.chat_user_colour = 0x1E;
    door.popup_title_colour = 0x4F;
    std::strcpy(door.colour_names[0], "SCHWARZ");
    door.exit_no_terminate = 1;
    door.text_chat_end = "application text";
    door_init();

    // The application's rate and port are moved aside as locked rate and forced port, because the
    // session's own values then take over those fields.
    EXPECT_EQ(door_rt.locked_baud, 38400u);
    EXPECT_EQ(door_rt.forced_port, 2);
    EXPECT_EQ(door.baud_rate, 0u);  // local session
    EXPECT_STREQ(door.colour_names[0], "SCHWARZ");
    EXPECT_STRNE(door.colour_names[1], "");
    EXPECT_STREQ(door.config_keywords[46], "FIFOTriggerSize");
    EXPECT_STREQ(door.custom_line_keywords[24], "RIP");
    EXPECT_EQ(door.chat_user_colour, 0x1E);
    EXPECT_EQ(door.chat_sysop_colour, 0x0C);
    EXPECT_EQ(door.popup_title_colour, 0x4F);
    EXPECT_EQ(door.popup_key_colour, 0x7F);
    EXPECT_EQ(door.file_list_description_colour, 0x03);
    EXPECT_EQ(door.exit_no_terminate, 0);
    EXPECT_EQ(door.paging_start, 1440);
    EXPECT_EQ(door.inactivity_timeout, 200);
    EXPECT_EQ(door.current_attribute, -1);
    EXPECT_EQ(door.attrib_code_char, 0x40);
    EXPECT_EQ(door.colour_code_char, 0x60);
    EXPECT_EQ(door.box_chars[0], 0xDA);
    EXPECT_EQ(door.box_chars[5], 0xD9);
    EXPECT_EQ(door.input_buffer_slots, 256);
    EXPECT_NE(door.input_key_array, nullptr);
    // Each line slot is allocated and holds an empty string, so it can be read before anything is
    // typed.
    for (char* slot : door.line_slots) {
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot[0], '\0');
    }
    EXPECT_STREQ(door.text_chat_end, "\n\rChat mode ended.\n\r\n\r");  // whatever the field held
    EXPECT_STREQ(door.text_terminating_call, "Terminating Call");
    EXPECT_EQ(std::strlen(door.text_status_row1), 80u);
    EXPECT_EQ(std::strlen(door.text_status_row2), 79u);
    EXPECT_EQ(std::strlen(door.text_status_help), 80u);
    EXPECT_NE(door.text_status_banner, nullptr);
    EXPECT_EQ(door.page_nonstop_key, '=');
    EXPECT_STRNE(door.door_name, "");
    // Exact comparison works because the fake clock stands still during start-up; the first status
    // update is due after 3 seconds, the first minute after 60.
    EXPECT_EQ(door.next_status_time, clock_seconds() + 3);
    EXPECT_EQ(door.next_minute_time, clock_seconds() + 60);
    EXPECT_EQ(door.door_start_time, clock_seconds());
    // With no layout from the application, the built-in one is used.
    EXPECT_EQ(door.status_layout, &door_status_builtin_layout);
}

TEST_F(DoorInitTest, OpeningTheLineAppliesTheLockedRateAndForcedPort)
{
    // A locked rate above 1 replaces the caller's, while 1 leaves it as it is; a forced port of
    // 0xFF keeps the port. A rate of 0 is a local session and opens nothing, unless
    // disable_local_baud lets the locked rate take over: 0 becomes 38400 and the port is opened.
    // With nothing locked it stays 0 and closed, yet the forced port 3 is still stored.
    const struct {
        uint32_t baud;
        uint32_t locked;
        uint16_t disable_flags;
        uint8_t forced_port;
        uint32_t baud_after;
        uint8_t port_after;
        int opens;
    } cases[] = {
        {2400, 1, 0, 0xFF, 2400, 1, 1},
        {2400, 0, 0, 0xFF, 2400, 1, 1},  // a locked speed of 0 locks nothing
        {2400, 38400, 0, 0xFF, 38400, 1, 1},
        {0, 38400, 0, 0xFF, 0, 1, 0},
        {0, 38400, disable_local_baud, 0xFF, 38400, 1, 1},
        {0, 1, disable_local_baud, 3, 0, 3, 0},
        {9600, 1, 0, 2, 9600, 2, 1},
    };
    serial_install_device(&line);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.baud << " " << c.locked);
        // There is no fresh session between the cases, so each one sets the fields anew and clears
        // the device's counters.
        door.baud_rate = c.baud;
        door.port_number = 1;
        door.disable_flags = c.disable_flags;
        door_rt.locked_baud = c.locked;
        door_rt.forced_port = c.forced_port;
        line.opens = 0;
        line.closes = 0;
        door_open_serial_port();
        EXPECT_EQ(door.baud_rate, c.baud_after);
        EXPECT_EQ(door.port_number, c.port_after);
        EXPECT_EQ(line.opens, c.opens);
        serial_close();
        // Closing a port that was never opened must not reach the device, so closes match opens,
        // also at 0.
        EXPECT_EQ(line.closes, c.opens);
    }
    serial_install_device(nullptr);
}

}  // namespace
