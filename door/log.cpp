// The activity log's hook points, its fourteen built-in message texts and
// the runtime's log writer. The writer keeps its descriptor in its own
// record; each event is one line in one write, so the nodes of a BBS may
// share one log file.
#include "door/log.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "door/control.h"
#include "door/runtime.h"
#include "platform/host/ascii_text.h"
#include "platform/host/clock.h"
#include "platform/host/cp437.h"
#include "platform/dos/log_file.h"
#include "platform/host/process.h"

namespace vesk {

void (*door_log_write)(uint16_t message) = nullptr;
void (*door_log_close)(uint16_t errorlevel) = nullptr;
void (*door_log_text)(const char* text) = nullptr;

const char* const door_builtin_log_messages[14] = {
    "Carrier lost, exiting door",
    "System operator terminating call, exiting door",
    "User's time limit expired, exiting door",
    "User keyboard inactivity time limit exceeded, exiting door",
    "System operator returning user to BBS, exiting door",
    "Exiting door with errorlevel %d",
    "Invoking operating system shell",
    "Returning from operating system shell",
    "User paging system operator",
    "Entering sysop chat mode",
    "Terminating sysop chat mode",
    "%s entering door",
    "Reason for chat: %s",
    "Exiting door",
};

namespace {

// The log writer's file (-1: none) and whether its lines go to the system
// log too.
struct LogWriter {
    int fd = -1;
    uint8_t to_system = 0;
};
LogWriter writer;

// A text as the log holds it: control characters as '?', so that no text
// can start a line of its own; a text of the session (a name, a reason, a
// message) in code page 437 becomes UTF-8, a text of the host's (a path in
// a message of the door's own) keeps its bytes.
std::string log_text(const char* text, bool cp437 = true)
{
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 32 || *p == 127) {
            out.push_back('?');
        } else if (*p < 128 || !cp437) {
            out.push_back(char(*p));
        } else {
            char bytes[4];
            out.append(bytes, utf8_encode(cp437_unicode[*p], bytes));
        }
    }
    return out;
}

const char* message_text(uint16_t message)
{
    const char* text = door.log_messages[message];
    return text ? text : door_builtin_log_messages[message];
}

// The text after the time stamp, without the line end: the node, the
// door's name and the event.
std::string event_text(const std::string& event)
{
    char node[16];
    std::snprintf(node, sizeof node, "node %u ", unsigned(door.node_number));
    return node + log_text(door.door_name) + ": " + event;
}

std::string time_stamp()
{
    const LocalDate d = clock_today();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", d.year, d.month, d.day,
                  d.hour, d.minute, d.second);
    return stamp;
}

// Writes the events as one group of lines, in one write.
void write_events(std::initializer_list<std::string> events)
{
    const std::string stamp = time_stamp();
    std::string lines;
    for (const std::string& event : events) {
        const std::string text = event_text(event);
        lines += stamp + text + "\n";
        if (writer.to_system) system_log_line(door.door_name, text);
    }
    if (writer.fd >= 0) log_file_append(writer.fd, lines);
}

std::string message_line(uint16_t message, const char* value = "")
{
    return log_text(door_log_fill(message_text(message), value).c_str());
}

void writer_write(uint16_t message)
{
    if (message >= door_log_message_count) return;
    if (message == door_log_paging)
        write_events({message_line(door_log_paging), message_line(door_log_chat_reason, door.xi_text77)});
    else
        write_events({message_line(message)});
}

void writer_text(const char* text)
{
    if (text) write_events({log_text(text, false)});
}

// The cause of the end by the errorlevel: the kernel's causes (standard or
// custom errorlevels) are messages 0 to 4, anything else message 5. A
// program that ended through its own exit with the session open is logged
// with the exit status it ends with.
std::string end_line(uint16_t errorlevel)
{
    char number[16];
    const int status = host_exit_status();
    if (door_rt.exiting_from_hook && status >= 0) {
        std::snprintf(number, sizeof number, "%d", status);
        return message_line(door_log_errorlevel, number);
    }
    const uint8_t custom[] = {door.errorlevel_carrier, door.errorlevel_hangup, door.errorlevel_time,
                              door.errorlevel_inactivity, door.errorlevel_drop};
    for (uint16_t cause = 0; cause < 5; ++cause) {
        const uint16_t level = door.errorlevels_custom ? custom[cause] : uint16_t(cause + 1);
        if (errorlevel == level) return message_line(uint16_t(door_log_carrier_lost + cause));
    }
    std::snprintf(number, sizeof number, "%u", unsigned(errorlevel));
    return message_line(door_log_errorlevel, number);
}

void writer_close(uint16_t errorlevel)
{
    write_events({end_line(errorlevel), message_line(door_log_exiting)});
    log_file_close(writer.fd);
    writer.fd = -1;
    writer.to_system = 0;
    door_log_write = nullptr;
    door_log_close = nullptr;
    door_log_text = nullptr;
}

}  // namespace

void door_log_reset() { writer = LogWriter{}; }

std::string door_log_fill(const char* text, const char* value)
{
    std::string out;
    bool filled = false;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out.push_back('%');
            ++p;
        } else if (!filled && p[0] == '%' && (p[1] == 's' || p[1] == 'd')) {
            out += value;
            filled = true;
            ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

bool door_log_install()
{
    if (door.logging_disabled) return false;
    if (door_log_close == writer_close) return true;
    const bool to_system = system_log_setting(host_getenv("DOOR_SYSLOG"));
    std::string reason;
    const int fd = log_file_open(door.log_file_name, reason);
    if (fd < 0) {
        char message[200];
        std::snprintf(message, sizeof message, "Unable to open the log file %.80s (%.80s)\n",
                      door.log_file_name, reason.c_str());
        host_print_error(message);
        if (!to_system) return false;
    }
    writer.fd = fd;
    writer.to_system = to_system ? 1 : 0;
    door_log_write = writer_write;
    door_log_close = writer_close;
    door_log_text = writer_text;
    write_events({message_line(door_log_entering, door.user_name)});
    return true;
}

}  // namespace vesk
