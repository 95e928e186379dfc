// The activity log: its hook points, its built-in texts, and the runtime's
// log writer, which an application installs from after_init_hook.
#pragma once

#include <cstdint>
#include <string>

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
