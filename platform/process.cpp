// The run time's process services: ending the program through an
// exchangeable handler, end-of-program handlers, messages, the environment,
// and running a child program and waiting for it.
#include "platform/process.h"

#include "platform/console.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace {
HostExitHandler exit_handler = nullptr;
bool stdout_is_line = false;
int exit_status = -1;
}  // namespace

void host_exit(int status)
{
    exit_status = status;
    if (exit_handler) exit_handler(status);
    std::exit(status);
}

int host_exit_status() { return exit_status; }

void host_set_exit_handler(HostExitHandler handler) { exit_handler = handler; }

void host_atexit(void (*handler)()) { std::atexit(handler); }

namespace {

bool same_file(int a, int b)
{
    struct stat one {}, other {};
    return fstat(a, &one) == 0 && fstat(b, &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

// The sysop reads standard output when it is the console's terminal.
bool stdout_is_console() { return !stdout_is_line && console_active() && isatty(1); }

}  // namespace

void host_print(const char* text) { host_print_detailed(text, text); }

void host_print_detailed(const char* text, const char* error_text)
{
    if (!text) return;
    if (!error_text) error_text = text;
    const bool console = stdout_is_console();
    const bool one_file = !console && same_file(1, 2);
    console_before_message();
    std::fputs(one_file ? error_text : text, stdout);
    std::fflush(stdout);
    if (!console && !one_file) host_print_error(error_text);
}

void host_print_error(const char* text)
{
    if (!text) return;
    console_before_message();
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void host_set_stdout_is_line(bool yes) { stdout_is_line = yes; }

const char* host_getenv(const char* name) { return name ? std::getenv(name) : nullptr; }

void host_setenv(const char* name, const char* value)
{
    if (name && value) setenv(name, value, 1);
}

namespace {

// The errors a failed start reports, as the run time's error numbers.
int start_error(int error)
{
    switch (error) {
    case ENOENT: case ENOTDIR: case ENAMETOOLONG: case ELOOP: return ENOENT;
    case E2BIG: return E2BIG;
    case ENOMEM: case EAGAIN: return ENOMEM;
    default: return EACCES;
    }
}

// The terminal's foreground goes back to the door when a child (a shell with
// job control that was killed) left it with another process group; the door
// would otherwise be stopped or refused on its next read.
void take_foreground(int fd)
{
    const pid_t ours = getpgrp();
    const pid_t foreground = tcgetpgrp(fd);
    if (foreground < 0 || foreground == ours) return;
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &old);
    tcsetpgrp(fd, ours);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

class HostChildRunner : public ChildRunner {
public:
    int run(const ChildProgram& program, int* error) override
    {
        // Reading the modes is also the test that it is a terminal.
        const int mode_fd = program.terminal_fd >= 0 ? program.terminal_fd : 0;
        termios modes{};
        const bool have_modes = tcgetattr(mode_fd, &modes) == 0;

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        if (program.terminal_fd >= 0)
            for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_adddup2(&files, program.terminal_fd, fd);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults, empty;
        sigemptyset(&defaults);
        for (int sig : {SIGINT, SIGQUIT, SIGPIPE}) sigaddset(&defaults, sig);
        sigemptyset(&empty);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &empty);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        // The door ignores the terminal's interrupt and quit keys while the
        // child has the terminal; the dispositions come back afterwards.
        struct sigaction ignore {}, old_int {}, old_quit {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &old_int);
        sigaction(SIGQUIT, &ignore, &old_quit);

        pid_t pid = -1;
        const char* const fallback[] = {program.path, nullptr};
        const char* const* argv = program.arguments && program.arguments[0] ? program.arguments : fallback;
        const char* const* envp = program.environment ? program.environment : environ;
        int failed = posix_spawn(&pid, program.path, &files, &attributes, const_cast<char* const*>(argv),
                                 const_cast<char* const*>(envp));
        int status = 0;
        if (failed == 0)
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }

        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
        if (have_modes) {
            take_foreground(mode_fd);
            tcsetattr(mode_fd, TCSADRAIN, &modes);
        }

        if (failed != 0) {
            if (error) *error = start_error(failed);
            return -1;
        }
        if (WIFSIGNALED(status)) return 0x100 | (WTERMSIG(status) & 0xFF);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 0x100;
    }
};

HostChildRunner host_runner;
ChildRunner* child_runner = &host_runner;

}  // namespace

void host_install_child_runner(ChildRunner* runner) { child_runner = runner ? runner : &host_runner; }

int host_run_child(const ChildProgram& program, int* error)
{
    if (error) *error = 0;
    return child_runner->run(program, error);
}

const char* host_command_interpreter()
{
    const char* shell = std::getenv("SHELL");
    return shell && *shell ? shell : "/bin/sh";
}
