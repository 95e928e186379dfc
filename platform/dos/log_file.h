// Where the lines of an activity log go on this host: a text file that the
// door only ever appends to, and the system log. Several nodes may append to
// one file at once: every line is one write(2) to a descriptor opened with
// O_APPEND, so lines never overwrite or cut into one another.
#pragma once

#include <string>

namespace vesk {

// Opens (and creates, 0666 less the umask) the file a DOS or host path
// names, for appending; the descriptor, or -1 with reason the system's
// reason. The descriptor does not pass into children.
int log_file_open(const char* dos_path, std::string& reason);
// Appends the bytes in one write; false when they did not all go.
bool log_file_append(int fd, const std::string& bytes);
void log_file_close(int fd);

// The system log (syslog, so journald shows it): one line at notice level,
// under the name ident, facility "user".
void system_log_line(const char* ident, const std::string& line);
// Whether DOOR_SYSLOG's value (null when unset) asks for the system log:
// "on", in any case.
bool system_log_setting(const char* text);

}  // namespace vesk
