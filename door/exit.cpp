// The end of a door session: the caller's time is settled, the drop file
// written back, the line hung up when asked, the local screen put back, the
// port and the console closed, and the program ended with the errorlevel.
#include "door/exit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "door/control.h"
#include "door/drop_file_write.h"
#include "door/init.h"
#include "door/log.h"
#include "door/runtime.h"
#include "platform/host/clock.h"
#include "platform/console/console.h"
#include "platform/console/console_socket.h"
#include "platform/dos/dos_path.h"
#include "platform/host/idle.h"
#include "platform/host/process.h"
#include "screen/screen.h"
#include "serial/serial.h"
#include "session/status_line.h"
#include "term/input.h"
#include "term/screen_state.h"

namespace vesk {

namespace {

struct HangUpBox {
    uint8_t* saved = nullptr;
    int left = 0, right = 0;
};

// The framed box titled text_terminating_call in the middle of the screen.
// A text too wide for the screen gets no box.
HangUpBox show_hang_up_box()
{
    HangUpBox box;
    const char* text = door.text_terminating_call;
    if (!text) return box;
    int w = int(strnlen(text, 80)) + 4;
    if (w > 79) return box;
    box.left = 40 - w / 2;
    box.right = box.left + w - 1;
    box.saved = screen_create_window(box.left, 10, box.right, 14, 0x19, "", 0x19);
    if (box.saved) {
        screen_gotoxy(42 - w / 2, 12);
        screen_puts(text);
        door_restore_screen_state();
    }
    return box;
}

// What was sent reaches the caller before the line drops: for at most
// door_drain_limit_ticks, and a few seconds only for a caller who takes
// nothing.
constexpr uint32_t hang_up_drain_ms = door_drain_limit_ticks * clock_tick_ms;

void hang_up()
{
    serial_drain(hang_up_drain_ms);
    serial_set_dtr(0);
    int64_t until = clock_steady_seconds() + 5;
    while (serial_carrier() && clock_steady_seconds() <= until) idle_wait();
    serial_set_dtr(1);
}

}  // namespace

void door_exit(uint16_t errorlevel, uint8_t hang_up_flag)
{
    door_end_session(door_exit_normal, errorlevel, hang_up_flag);
}

void door_end_session(uint8_t cause, uint16_t errorlevel, uint8_t hang_up_flag)
{
    door_ensure_started();
    door.exit_cause = cause;
    door.exit_errorlevel = errorlevel;

    door.user_time_left += door.time_withheld;
    // Given back once: a restarted session must not get it a second time.
    door.time_withheld = 0;
    int64_t seconds_in_door = clock_steady_seconds() - door.door_start_time;
    uint32_t minutes = uint32_t(seconds_in_door > 0 ? seconds_in_door : 0) / 60;
    door.user_minutes_used =
        int16_t(door.user_minutes_used + door.time_left_at_start - door.user_time_left - minutes);
    door.baud_rate = door.baud_rate_at_start;

    if (door.before_exit_hook) door.before_exit_hook();

    HangUpBox box;
    if (hang_up_flag) box = show_hang_up_box();

    std::string return_failure;
    if (!door_rt.saved_directory.empty()) {
        DosDirectoryMark start{door_rt.saved_drive, door_rt.saved_directory};
        if (!dos_return_to(start))
            return_failure = "Unable to return to the start directory " + start.host + " (" +
                             std::strerror(errno) + ")";
        door_rt.saved_directory.clear();
    }

    if (!return_failure.empty() && door_log_text) door_log_text(return_failure.c_str());
    std::string write_back_said;
    door_write_back_drop_file(&write_back_said);
    if (!write_back_said.empty() && door_log_text) door_log_text(write_back_said.c_str());

    for (char*& slot : door.line_slots) {
        std::free(slot);
        slot = nullptr;
    }

    if (door_log_close) door_log_close(errorlevel);

    if (door.baud_rate != 0 && hang_up_flag) hang_up();

    if (box.saved) screen_delete_window(box.left, 10, box.right, 14, box.saved);
    screen_window_whole();
    // The output has the whole screen again, as with the status line off; a
    // restarted session then draws its first page afresh.
    status_page = status_page_off;
    screen_set_attrib(0x07);
    if (door.clear_before_child)
        screen_clear();
    else
        screen_gotoxy(1, 1);

    serial_close();
    if (console_active()) idle_remove_source(console_input_fd());
    console_close();
    console_socket_close();
    // Said on standard error once the console no longer holds the terminal.
    for (const std::string* said : {&return_failure, &write_back_said})
        if (!said->empty()) std::fprintf(stderr, "%s\n", said->c_str());

    door_rt.runtime_started = 0;

    if (!door.exit_no_terminate && !door_rt.exiting_from_hook) host_exit(errorlevel);
}

void door_exit_hook()
{
    if (!door_rt.runtime_started) return;
    door_rt.exiting_from_hook = 1;
    door_exit(door.errorlevels_custom ? door.errorlevel_unexpected : 6, 0);
}

}  // namespace vesk
