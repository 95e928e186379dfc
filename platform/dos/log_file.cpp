// An append-only log file and the system log.
#include "platform/dos/log_file.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos_path.h"
#include "platform/host/ascii_text.h"

namespace vesk {

// Turns a DOS path into a descriptor that log_file_append writes to and log_file_close ends.
// system_log_line needs no such descriptor: it opens and closes syslog around each line.
int log_file_open(const char* dos_path, std::string& reason)
{
    std::string host;
    if (!dos_host_path(dos_path, host)) {
        reason = "the drive is not mapped";
        return -1;
    }
    int fd = ::open(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) reason = std::strerror(errno);
    return fd;
}

bool log_file_append(int fd, const std::string& bytes)
{
    for (;;) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A short write counts as failure and is not continued, because the remainder could land
        // after another node's line.
        return n == ssize_t(bytes.size());
    }
}

void log_file_close(int fd)
{
    if (fd >= 0) ::close(fd);
}

void system_log_line(const char* ident, const std::string& line)
{
    openlog(ident, LOG_PID, LOG_USER);
    // Passing the line through "%s" keeps a percent sign in it from being read as a format.
    syslog(LOG_NOTICE, "%s", line.c_str());
    closelog();
}

bool system_log_setting(const char* text) { return text && ascii_same_text(text, "on"); }

}  // namespace vesk
