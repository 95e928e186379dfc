// The activity log: its hook points, its built-in texts, and the runtime's
// log writer, which an application installs from after_init_hook.
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

// The log messages by number: door_log_write's message and the index of
// log_messages. The five causes of the end come in the order of exit_cause
// (less one); the errorlevel message fills in the number.
enum DoorLogMessage : uint16_t {
    door_log_carrier_lost = 0,
    door_log_sysop_hangup = 1,
    door_log_time_up = 2,
    door_log_inactivity = 3,
    door_log_sysop_drop = 4,
    door_log_errorlevel = 5,
    door_log_shell_starts = 6,
    door_log_shell_ends = 7,
    door_log_paging = 8,
    door_log_chat_starts = 9,
    door_log_chat_ends = 10,
    door_log_entering = 11,
    door_log_chat_reason = 12,
    door_log_exiting = 13,
};

// The log writer's hook for an event (a log_messages index); null: none.
extern "C" void (*door_log_write)(uint16_t message);
// The log writer's hook at the session's end, with the errorlevel; null: none.
extern "C" void (*door_log_close)(uint16_t errorlevel);
// A line of the door's own (a drop file that could not be written back, or
// one rewritten in place).
extern "C" void (*door_log_text)(const char* text);
// The built-in texts of the 14 log messages (log_messages points at them).
extern const char* const door_builtin_log_messages[14];

// Installs the runtime's log writer and writes the session's first line
// (message 11 with the caller's name). From then on each event is one line
// appended to the file log_file_name names: the local date and time, the
// node, door_name and the message text with its placeholder filled. The
// session's end writes the cause (messages 0 to 5, by the errorlevel) and
// message 13, and removes the writer. With DOOR_SYSLOG=on the same lines go
// to the system log. Does nothing and returns false when logging_disabled
// is set, or when the file cannot be opened and no system log is asked for
// (then a line on standard error says why).
bool door_log_install();

// The text of a log message with its placeholder ("%s" or "%d", the first
// one) filled by value and "%%" made "%"; no other part of the text is taken
// as a format.
std::string door_log_fill(const char* text, const char* value);

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::door_log_carrier_lost;
using vesk::door_log_sysop_hangup;
using vesk::door_log_time_up;
using vesk::door_log_inactivity;
using vesk::door_log_sysop_drop;
using vesk::door_log_errorlevel;
using vesk::door_log_shell_starts;
using vesk::door_log_shell_ends;
using vesk::door_log_paging;
using vesk::door_log_chat_starts;
using vesk::door_log_chat_ends;
using vesk::door_log_entering;
using vesk::door_log_chat_reason;
using vesk::door_log_exiting;
using vesk::door_log_write;
using vesk::door_log_close;
using vesk::door_log_text;
using vesk::door_builtin_log_messages;
using vesk::door_log_install;
using vesk::door_log_fill;
// End of the public names.
