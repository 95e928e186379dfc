// Running a child program with the door suspended. door_spawn saves the
// local screen and directory, lets the caller's output drain and closes the
// port, hands the console to the child, and afterwards puts everything back
// and accounts the time. door_run_program finds the program (as given, then
// through the PATH; a name without an extension as NAME.COM, NAME.EXE, then
// NAME itself, since Linux programs carry none) and checks the limits of the
// command tail and environment. Paths that begin with '/' are the host's;
// others are DOS paths (drive letters, '\', names in any case).
#include "session/spawn.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "door/control.h"
#include "door/init.h"
#include "door/runtime.h"
#include "platform/host/ascii_text.h"
#include "platform/host/clock.h"
#include "platform/console/console.h"
#include "platform/console/console_socket.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/host/fixed_text.h"
#include "platform/host/line.h"
#include "platform/host/process.h"
#include "platform/pc/video.h"
#include "screen/screen.h"
#include "serial/serial.h"
#include "term/input.h"
#include "term/screen_state.h"

namespace vesk {

namespace {


bool is_separator(char c) { return c == '\\' || c == '/'; }

// The host path of a regular file at the program path, or false.
bool find_file(const std::string& path, std::string& host)
{
    if (path.empty()) return false;
    if (path[0] == '/')
        host = path;
    else if (!dos_host_path(path.c_str(), host))
        return false;
    return dos_file_exists_host(host.c_str());
}

// The file a program path names: as given when its name has an extension;
// otherwise NAME.COM, NAME.EXE, then NAME.
bool find_program(const char* path, std::string& host)
{
    if (std::strchr(text_path_name(path), '.')) return find_file(path, host);
    for (const char* extension : {".com", ".exe", ""})
        if (find_file(std::string(path) + extension, host)) return true;
    return false;
}

// Whether the child is the sysop's shell started from an attached console
// (there being no console of the door's own): it runs on that console's
// terminal, never on the caller's line. Every other child keeps what it has
// without anybody attached, so that watching changes nothing.
bool lends_attached_terminal()
{
    return door.sysop_shell_active && !console_active() && console_socket_terminal_fd() >= 0;
}

int child_terminal()
{
    return lends_attached_terminal() ? console_socket_terminal_fd() : console_terminal_fd();
}

// One try of a program path; -1 with *error on failure.
int16_t try_program(uint8_t mode, const char* path, const char* const* arguments,
                    const char* const* environment, int watch_fd, int* error)
{
    if (mode != door_spawn_wait) {
        *error = EINVAL;
        return -1;
    }
    std::string host;
    if (!find_program(path, host)) {
        *error = ENOENT;
        return -1;
    }
    uint8_t tail[spawn_tail_max + 3];
    if (!spawn_command_tail(arguments, tail) || !spawn_environment_fits(environment)) {
        *error = E2BIG;
        return -1;
    }
    const char* const fallback[] = {path, nullptr};
    const ChildProgram child{host.c_str(), arguments && arguments[0] ? arguments : fallback, environment,
                             child_terminal(), watch_fd};
    return static_cast<int16_t>(host_run_child(child, error));
}

// The switch that makes an interpreter run one command: "/c" for a DOS one
// (a .COM or .EXE), "-c" for a POSIX shell.
const char* command_switch(const char* interpreter)
{
    const char* dot = std::strrchr(text_path_name(interpreter), '.');
    return dot && (ascii_same_text(dot, ".com") || ascii_same_text(dot, ".exe")) ? "/c" : "-c";
}

int16_t shell_through(const char* interpreter, const char* command_line)
{
    const char* arguments[] = {interpreter, command_switch(interpreter), command_line, nullptr};
    return door_spawn(door_spawn_wait, interpreter, arguments, nullptr);
}

}  // namespace

bool spawn_has_directory(const char* path)
{
    return path && (is_separator(path[0]) || (path[0] != '\0' && path[1] == ':'));
}

std::vector<std::string> spawn_path_candidates(const char* path_value, const char* name)
{
    std::vector<std::string> candidates;
    if (!path_value || !name) return candidates;
    const char separator = std::strchr(path_value, ';') ? ';' : ':';
    const size_t name_length = std::strlen(name);
    const char* p = path_value;
    for (;;) {
        const char* end = std::strchr(p, separator);
        const size_t length = end ? size_t(end - p) : std::strlen(p);
        if (length <= size_t(spawn_path_element_max)) {
            std::string candidate(p, length);
            if (!candidate.empty() && !is_separator(candidate.back())) candidate += '/';
            if (candidate.size() + name_length < size_t(spawn_path_buffer_size))
                candidates.push_back(candidate + name);
        }
        if (!end) break;
        p = end + 1;
    }
    return candidates;
}

bool spawn_command_tail(const char* const* arguments, uint8_t (&tail)[spawn_tail_max + 3])
{
    size_t length = 0;
    if (arguments && arguments[0]) {
        for (const char* const* a = arguments + 1; *a; ++a) {
            const size_t n = std::strlen(*a);
            if (length + 1 + n > size_t(spawn_tail_max)) return false;
            tail[1 + length] = ' ';
            std::memcpy(tail + 2 + length, *a, n);
            length += 1 + n;
        }
    }
    tail[0] = static_cast<uint8_t>(length);
    tail[1 + length] = '\r';
    return true;
}

bool spawn_environment_fits(const char* const* environment)
{
    size_t total = 0;
    if (environment)
        for (const char* const* e = environment; *e; ++e) {
            total += std::strlen(*e) + 1;
            if (total > size_t(spawn_environment_max)) return false;
        }
    return true;
}

namespace {

// door_run_program, with the caller's line watched for a hang-up (watch_fd,
// or -1) while the child runs.
int16_t run_program(uint8_t mode, const char* program, const char* const* arguments,
                    const char* const* environment, int watch_fd)
{
    int error = 0;
    if (!program) {
        errno = ENOENT;
        return -1;
    }
    int16_t result = try_program(mode, program, arguments, environment, watch_fd, &error);
    const char* path = host_getenv("PATH");
    if (result == -1 && error == ENOENT && !spawn_has_directory(program) && path) {
        for (const std::string& candidate : spawn_path_candidates(path, program)) {
            result = try_program(mode, candidate.c_str(), arguments, environment, watch_fd, &error);
            if (result != -1 || error != ENOENT) break;
        }
    }
    if (result == -1) errno = error;
    return result;
}

}  // namespace

int16_t door_run_program(uint8_t mode, const char* program, const char* const* arguments,
                         const char* const* environment)
{
    return run_program(mode, program, arguments, environment, -1);
}

int16_t door_spawn(uint8_t mode, const char* program, const char* const* arguments,
                   const char* const* environment)
{
    door_ensure_started();
    // A caller who has hung up gets no child: nothing would end it, and the
    // session ends at the next kernel run.
    if (door.baud_rate != 0 && !serial_carrier()) {
        errno = EIO;
        return -1;
    }
    uint8_t* screen = new (std::nothrow) uint8_t[video_page_bytes];
    if (!screen) {
        errno = ENOMEM;
        return -1;
    }

    door_save_screen_state();
    screen_window_whole();
    screen_get_text(1, 1, 80, 25, screen);
    screen_set_attrib(7);
    if (door.clear_before_child)
        screen_clear();
    else
        screen_gotoxy(1, 1);
    // The directory as the host has it: any length, on a drive or not.
    DosDirectoryMark directory;
    const bool marked = dos_mark_directory(directory);

    const int64_t start = clock_steady_seconds();
    door_wait_drain(door_drain_limit_ticks);
    // The caller's hang-up ends the child while the port is closed.
    const int watch_fd = line_watch_fd();
    serial_close();
    const bool lent = lends_attached_terminal();
    console_suspend();
    if (lent) console_socket_suspend();
    const int16_t result = run_program(mode, program, arguments, environment, watch_fd);
    const int error = errno;
    line_watch_close(watch_fd);
    console_resume();
    if (lent) console_socket_resume();
    door_open_serial_port();

    // The caller's minutes: a counted child costs its whole minutes here, and
    // the kernel's minute count moves past the child's time either way.
    const int64_t now = clock_steady_seconds();
    const int64_t elapsed = now - start;
    if (!door.sysop_shell_active && !door.child_time_free)
        door.user_time_left = int32_t(door.user_time_left - elapsed / 60);
    door.next_minute_time += elapsed;
    door.last_activity_time = now;

    screen_put_text(1, 1, 80, 25, screen);
    door_restore_screen_state();
    door_clear_input();
    if (marked) dos_return_to(directory);
    delete[] screen;
    errno = error;
    return result;
}

int door_shell(const char* command_line)
{
    if (!command_line) command_line = "";
    if (const char* comspec = host_getenv("COMSPEC")) {
        if (shell_through(comspec, command_line) != -1) return 1;
        if (errno != ENOENT) return 0;
    }
    return shell_through(host_command_interpreter(), command_line) != -1 ? 1 : 0;
}

const char* door_command_interpreter()
{
    const char* comspec = host_getenv("COMSPEC");
    return comspec ? comspec : host_command_interpreter();
}

}  // namespace vesk
