// The run time's process services: ending the program, end-of-program
// handlers, messages on standard output, the environment.
#pragma once

namespace vesk {

// Ends the program with the status; the end-of-program handlers run.
[[noreturn]] void host_exit(int status);
// The status the program is ending with once host_exit has been called (the
// end-of-program handlers may ask); -1 before.
int host_exit_status();
// Tests may replace the end of the program (for example with a throw).
using HostExitHandler = void (*)(int status);
void host_set_exit_handler(HostExitHandler handler);

// Registers an end-of-program handler (std::atexit order: last in, first run).
void host_atexit(void (*handler)());

// Writes a text to standard output, and to standard error as well unless
// standard output is the sysop's console (or standard error is the same
// file), so that a fatal message is never seen by the caller alone.
void host_print(const char* text);
// The same, with a fuller form of the text for standard error (the system's
// reason, a host path); once when both are the same file, in the fuller form.
void host_print_detailed(const char* text, const char* error_text);
// Writes a text to standard error only.
void host_print_error(const char* text);
// Says that standard output is the caller's line, so host_print writes to
// standard error as well.
void host_set_stdout_is_line(bool yes);
// The sysop's console as the messages meet it, set while one is open (null:
// none): active says the sysop reads its terminal, before_message gives the
// terminal back before a message goes to standard output or error.
struct HostMessageConsole {
    bool (*active)();
    void (*before_message)();
};
void host_set_message_console(const HostMessageConsole* console);

// The environment variable's value, or null when it is not set.
const char* host_getenv(const char* name);
// Sets the environment variable, for this process and its children.
void host_setenv(const char* name, const char* value);

// A child program the door runs and waits for.
struct ChildProgram {
    const char* path;                // host path of the file to run
    const char* const* arguments;    // null-terminated; element 0 is the child's name
    const char* const* environment;  // null-terminated "NAME=value" texts, or null for the door's own
    // The terminal that becomes the child's standard input, output and
    // error, or -1: the child has the door's own. Its modes (or those of a
    // terminal on standard input, when -1) are put back after the child.
    int terminal_fd;
    // A descriptor of the caller's line, or -1: its hang-up ends the child,
    // as a SIGTERM or SIGHUP to the door does.
    int watch_fd = -1;
};

// How the door runs a child and waits for its end. The result is the return
// code as DOS reports it: the exit code in the low byte and how the program
// ended in the high byte (0 normally; 1 ended by a signal, whose number is
// then the low byte); or -1 with *error set (ENOENT, EACCES, E2BIG, ENOMEM).
class ChildRunner {
public:
    virtual ~ChildRunner() = default;
    virtual int run(const ChildProgram& program, int* error) = 0;
};

// Installs the runner (tests install a fake); nullptr puts the host's back.
// The host's ignores SIGINT and SIGQUIT while the child runs, as system()
// does, gives the child their default handling, and takes the terminal's
// foreground and modes back when the child ends, however it ended. The child
// runs in a process group of its own, in the foreground of its terminal (on
// a terminal that is not the door's, in a session of its own with that
// terminal as its controlling terminal when it is free). A SIGTERM or SIGHUP
// to the door, or a hang-up on watch_fd, while the child runs ends the child
// (SIGHUP, SIGTERM, then SIGKILL, to its group) and the wait with it; the
// signal stays pending for the session to end on.
void host_install_child_runner(ChildRunner* runner);
int host_run_child(const ChildProgram& program, int* error);
// The host's command interpreter: SHELL, else /bin/sh.
const char* host_command_interpreter();

}  // namespace vesk
