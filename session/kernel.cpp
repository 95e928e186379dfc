// The session kernel: the housekeeping step that every wait and every output
// runs. One run checks the carrier, the inactivity timeout and the caller's
// minutes, takes the sysop's keys from the local keyboard, keeps the status
// line fresh and moves the caller's bytes into the input buffer. Every end of
// the session that the application did not ask for is decided here.
#include "session/kernel.h"

#include <cstdio>

#include "door/control.h"
#include "door/exit.h"
#include "door/init.h"
#include "door/log.h"
#include "door/runtime.h"
#include "platform/host/clock.h"
#include "platform/host/fatal_signal.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen_dump.h"
#include "screen/screen.h"
#include "serial/serial.h"
#include "session/chat.h"
#include "session/spawn.h"
#include "session/status_line.h"
#include "term/input.h"
#include "term/screen_state.h"
#include "term/output.h"

#include <algorithm>

namespace vesk {

namespace {


constexpr int32_t most_minutes = 1440;

struct KernelState {
    bool running = false;
    uint16_t inactivity_seen = 0;
    bool inactivity_warned = false;
    bool status_refresh_due = false;
    char display_request = 0;
    char warning[80] = {};
};

KernelState kernel;

void show_text(const char* text)
{
    if (!text) return;
    if (door.kernel_message_hook)
        door.kernel_message_hook(text);
    else
        door_disp_str(text);
}

// Why the kernel ends a session is an exit_cause value; the standard
// errorlevel is the same number.
void end_session(uint8_t cause)
{
    uint8_t level = cause;
    if (door.errorlevels_custom) {
        switch (cause) {
        case door_exit_carrier: level = door.errorlevel_carrier; break;
        case door_exit_sysop_hangup: level = door.errorlevel_hangup; break;
        case door_exit_time: level = door.errorlevel_time; break;
        case door_exit_inactivity: level = door.errorlevel_inactivity; break;
        case door_exit_sysop_drop: level = door.errorlevel_drop; break;
        }
    }
    const bool hang_up = cause == door_exit_sysop_hangup || cause == door_exit_inactivity;
    door_end_session(cause, level, hang_up ? 1 : 0);
}

// A key field of 0 is one that no key was assigned to.
bool is_key(uint16_t field, uint16_t key)
{
    return field != 0 && field == key;
}

void run_sysop_shell()
{
    if (door_log_write) door_log_write(door_log_shell_starts);
    if (door.before_shell_hook) {
        door.in_sysop_hook = 1;
        door.before_shell_hook();
        door.in_sysop_hook = 0;
    }
    if (door.text_before_shell) door_disp_str(door.text_before_shell);

    door.sysop_shell_active = 1;
    door_spawn(door_spawn_wait, door_command_interpreter(), nullptr, nullptr);
    door.sysop_shell_active = 0;

    if (door.text_after_shell) door_disp_str(door.text_after_shell);
    if (door.after_shell_hook) {
        door.in_sysop_hook = 1;
        door.after_shell_hook();
        door.in_sysop_hook = 0;
    }
    if (door_log_write) door_log_write(door_log_shell_ends);
}

// The chat key outside hooks: ends a running chat or starts one. Chat waits
// for keys, so the kernel is released while it runs.
void chat_key_outside_hooks()
{
    if (door.chat_active) {
        door.chat_active = 0;
        return;
    }
    kernel.running = false;
    door_chat();
    kernel.running = true;
}

void buffer_local_key(uint16_t key)
{
    const uint8_t character = key & 0xFF;
    if (character != 0) {
        door_buffer_key(character, 1);
        door_note_display_key(character);
    } else {
        door_buffer_key(0, 1);
        door_buffer_key(static_cast<uint8_t>(key >> 8), 1);
    }
    door.last_buffered_key_local = 1;
}

// Acts on one key from the sysop's keyboard. Returns true for the keys whose
// effect shows on the status line at once.
bool act_on_local_key(uint16_t key)
{
    if (is_key(door.key_hangup, key)) {
        end_session(door_exit_sysop_hangup);
        return false;
    }
    if (is_key(door.key_drop_to_bbs, key)) {
        end_session(door_exit_sysop_drop);
        return false;
    }
    if (is_key(door.key_shell, key)) {
        if (!door.in_sysop_hook) run_sysop_shell();
        return false;
    }
    if (is_key(door.key_chat, key)) {
        if (door.in_sysop_hook)
            door.chat_pending ^= 1;
        else
            chat_key_outside_hooks();
        return false;
    }
    if (is_key(door.key_sysop_next, key)) {
        door.sysop_next = !door.sysop_next;
        return true;
    }
    if ((key & 0xFF) == 27 && door.chat_active) {
        door.chat_active = 0;
        return false;
    }
    if (is_key(door.key_lockout, key)) {
        door.user_security = 0;
        end_session(door_exit_sysop_hangup);
        return false;
    }
    if (is_key(door.key_keyboard_off, key)) {
        door.remote_keys_enabled = !door.remote_keys_enabled;
        return true;
    }
    if (is_key(door.key_more_time, key)) {
        if (door.user_time_left < most_minutes) ++door.user_time_left;
        return true;
    }
    if (is_key(door.key_less_time, key)) {
        if (door.user_time_left > 0) --door.user_time_left;
        return true;
    }
    for (int page = 0; page < door_status_key_count; ++page) {
        if (!is_key(door.status_keys[page], key)) continue;
        if (page != status_page && door.status_enabled) door_set_statusline(static_cast<int8_t>(page));
        return false;
    }
    const int hotkeys = std::min<int>(door.sysop_hotkey_count, door_sysop_hotkey_max);
    for (int i = 0; i < hotkeys; ++i) {
        if (!is_key(door.sysop_hotkeys[i], key)) continue;
        door.last_sysop_hotkey = key;
        if (door.status_layout) door.status_layout(status_message_hotkey);
        if (door.sysop_hotkey_functions[i]) door.sysop_hotkey_functions[i]();
        return false;
    }
    if (door.local_key_hook) door.local_key_hook(key);
    if (!(door.disable_flags & disable_local_keys)) buffer_local_key(key);
    return false;
}

void check_inactivity(int64_t now)
{
    if (door.inactivity_timeout != kernel.inactivity_seen) {
        // The timeout counts from the moment it was switched on.
        if (kernel.inactivity_seen == 0) door.last_activity_time = now;
        kernel.inactivity_seen = door.inactivity_timeout;
    }
    if (door.inactivity_timeout == 0) return;

    const int64_t deadline = door.last_activity_time + door.inactivity_timeout;
    if (deadline < now) {
        show_text(door.text_inactivity_timeout);
        end_session(door_exit_inactivity);
    } else if (deadline < now + door.inactivity_warning) {
        if (!kernel.inactivity_warned) {
            kernel.inactivity_warned = true;
            show_text(door.text_inactivity_warning);
        }
    } else {
        kernel.inactivity_warned = false;
    }
}

void count_minute(int64_t now)
{
    if (now < door.next_minute_time) return;
    // One minute a run, however many have passed.
    door.next_minute_time += 60;
    kernel.status_refresh_due = true;
    --door.user_time_left;
    if (door.user_time_left <= 3 && !(door.disable_flags & disable_time_limit) &&
        door.text_time_warning) {
        std::snprintf(kernel.warning, sizeof kernel.warning, door.text_time_warning,
                      static_cast<int>(door.user_time_left));
        show_text(kernel.warning);
    }
}

// Takes every waiting local key; returns true when a key asks for the status
// line to be refreshed at once.
bool read_local_keyboard(int64_t now)
{
    for (;;) {
        if ((door.chat_pending & 1) && !door.in_sysop_hook) {
            door.chat_pending &= ~1;
            chat_key_outside_hooks();
            continue;
        }
        if (!keyboard_key_waiting()) return false;
        const uint16_t key = keyboard_read_key();
        door.last_activity_time = now;
        if (act_on_local_key(key)) return true;
    }
}

void update_status_line(int64_t now, bool refresh_now)
{
    if (!refresh_now) {
        if (door.status_enabled != door.status_enabled_seen) {
            door_set_statusline(status_page_main);
            door.status_enabled_seen = door.status_enabled;
        }
        if (door.status_redraw) {
            door_set_statusline(static_cast<int8_t>(status_page));
            door.status_redraw = 0;
        }
    }
    if (!(door.next_status_time < now || kernel.status_refresh_due || refresh_now)) return;
    door.next_status_time = now + 3;
    kernel.status_refresh_due = false;
    if (!door.status_enabled || status_page == status_page_off) return;

    door_save_screen_state();
    screen_window_whole();
    screen_cursor(false);
    screen_set_scroll(false);
    if (door.status_layout) door.status_layout(static_cast<uint8_t>(status_message_update + status_page));
    screen_set_scroll(true);
    door_restore_screen_state();
    screen_cursor(true);
}

// Takes from the port only what the input buffer has room for: the rest
// waits on the line, so no key the caller sends is lost.
void read_serial_input(int64_t now)
{
    if (door.baud_rate == 0) return;
    while (serial_inbound_pending()) {
        if (door.remote_keys_enabled && door_input_room() == 0) return;
        door.last_activity_time = now;
        const uint8_t byte = serial_get_char();
        if (!door.remote_keys_enabled) continue;
        door_buffer_key(byte, 0);
        door_note_display_key(byte);
        door.last_buffered_key_local = 0;
    }
}

}  // namespace

void door_kernel()
{
    door_ensure_started();
    if (kernel.running) return;
    kernel.running = true;

    if (door.kernel_hook) door.kernel_hook();
    const int64_t now = clock_steady_seconds();

    // SIGHUP (the line's terminal hung up) or SIGTERM (the node is being
    // stopped) ends the session as a lost carrier does, local or remote.
    if (fatal_signal_pending()) end_session(door_exit_carrier);
    if (door.baud_rate != 0 && !(door.disable_flags & disable_carrier_check) && !serial_carrier())
        end_session(door_exit_carrier);

    check_inactivity(now);
    count_minute(now);
    const bool refresh_now = read_local_keyboard(now);
    // In a local session the console is the only input: its terminal's end
    // (a terminal program that closed, with no SIGHUP to the door) is the
    // session's lost carrier. A remote session carries on without it.
    if (door.baud_rate == 0 && keyboard_console_ended()) end_session(door_exit_carrier);
    update_status_line(now, refresh_now);
    screen_dump_service();
    read_serial_input(now);

    if (door.user_time_left <= 0 && !(door.disable_flags & disable_time_limit)) {
        show_text(door.text_time_expired);
        end_session(door_exit_time);
    }

    door.kernel_last_tick = clock_ticks();
    kernel.running = false;
}

bool door_kernel_running() { return kernel.running; }

int door_kernel_quiet_ms()
{
    if (door.kernel_hook) return clock_tick_ms;
    const int64_t ms = clock_instance().steady_ms() % 1000;
    return static_cast<int>(1000 - (ms < 0 ? ms + 1000 : ms));
}

void door_request_status_refresh()
{
    kernel.status_refresh_due = true;
}

void door_kernel_reset() { kernel = KernelState{}; }

char door_take_display_request()
{
    const char request = kernel.display_request;
    kernel.display_request = 0;
    return request;
}

void door_clear_display_request() { kernel.display_request = 0; }

// The byte itself is kept: it goes on into the input buffer.
void door_note_display_key(uint8_t byte)
{
    const char key = static_cast<char>(byte);
    if (door_is_stop_key(key))
        kernel.display_request = door_display_stop;
    else if (door_is_pause_key(key))
        kernel.display_request = door_display_pause;
}

}  // namespace vesk
