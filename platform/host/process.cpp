// The run time's process services: ending the program through an
// exchangeable handler, end-of-program handlers, messages, the environment,
// and running a child program and waiting for it.
#include "platform/host/process.h"

#include "platform/host/clock.h"
#include "platform/host/fatal_signal.h"
#include "platform/host/terminal_mode.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace vesk {

namespace {
HostExitHandler exit_handler = nullptr;
bool stdout_is_line = false;
int exit_status = -1;
const HostMessageConsole* message_console = nullptr;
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
bool stdout_is_console()
{
    return !stdout_is_line && message_console && message_console->active() && isatty(1);
}

void before_message()
{
    if (message_console) message_console->before_message();
}

}  // namespace

void host_print(const char* text) { host_print_detailed(text, text); }

void host_print_detailed(const char* text, const char* error_text)
{
    if (!text) return;
    if (!error_text) error_text = text;
    const bool console = stdout_is_console();
    const bool one_file = !console && same_file(1, 2);
    before_message();
    std::fputs(one_file ? error_text : text, stdout);
    std::fflush(stdout);
    if (!console && !one_file) host_print_error(error_text);
}

void host_print_error(const char* text)
{
    if (!text) return;
    before_message();
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void host_set_stdout_is_line(bool yes) { stdout_is_line = yes; }

void host_set_message_console(const HostMessageConsole* console) { message_console = console; }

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

// Signals a child is given at their default handling, whatever the door
// does with them.
constexpr int child_default_signals[] = {SIGINT,  SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN,
                                         SIGTTOU, SIGCHLD, SIGTERM, SIGHUP};

// How a child takes its terminal: its own process group, in the foreground
// of the door's controlling terminal when the door has that foreground; or,
// on a terminal of its own (a console device), a session of its own with
// that terminal as its controlling terminal, so that its job control works
// and the keys typed there signal it.
struct Seating {
    int terminal = -1;
    bool new_session = false;
    bool foreground = false;
};

Seating seating_for(const ChildProgram& program, bool have_modes, int mode_fd)
{
    Seating seat;
    if (!have_modes) return seat;
    seat.terminal = mode_fd;
    const bool controlling = tcgetsid(mode_fd) == getsid(0);
    seat.new_session = !controlling && program.terminal_fd >= 0;
    seat.foreground = controlling && tcgetpgrp(mode_fd) == getpgrp();
    return seat;
}

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void start_child(const ChildProgram& program, const Seating& seat, const char* const* argv,
                              const char* const* envp, int report_fd)
{
    if (seat.new_session) {
        if (setsid() >= 0) ioctl(seat.terminal, TIOCSCTTY, 0);
    } else {
        setpgid(0, 0);
    }
    if (seat.foreground) tcsetpgrp(seat.terminal, getpid());  // SIGTTOU is blocked here
    if (program.terminal_fd >= 0)
        for (int fd = 0; fd <= 2; ++fd) dup2(program.terminal_fd, fd);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int sig : child_default_signals) sigaction(sig, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(program.path, const_cast<char* const*>(argv), const_cast<char* const*>(envp));
    const int failed = errno;
    (void)!write(report_fd, &failed, sizeof failed);
    _exit(127);
}

// Steps that end a child the door no longer waits for: SIGHUP, SIGTERM a
// second later, SIGKILL three seconds after that, each to its group, timed
// on the clock of the host layer.
struct Ending {
    int stage = 0;        // signals sent so far
    int64_t next_ms = 0;  // on the steady clock: when the next is due
};

void end_step(pid_t group, Ending& ending, Clock& clock)
{
    static const int signals[] = {SIGHUP, SIGTERM, SIGKILL};
    static const int pause_ms[] = {1000, 3000, 0};
    if (ending.stage >= 3) return;
    if (kill(-group, signals[ending.stage]) != 0) kill(group, signals[ending.stage]);
    ending.next_ms = clock.steady_ms() + pause_ms[ending.stage];
    ++ending.stage;
}

// Waits for the child's end. A SIGTERM or SIGHUP to the door, or the
// caller hanging up on the watched line, ends the child in steps; the door
// waits until it has ended (no child outlives the door). The waits let the
// signals in (waiting_mask) and end on the child's end (its pidfd), the
// line's hang-up, a signal or the next step's time.
int wait_child(pid_t pid, int watch_fd, const sigset_t& waiting_mask)
{
    Clock& clock = clock_instance();
    const int pid_fd = int(syscall(SYS_pidfd_open, pid, 0));
    Ending ending;
    bool hung_up = false;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) break;
        if (ending.stage == 0 && (fatal_signal_pending() || hung_up)) end_step(pid, ending, clock);
        if (ending.stage > 0 && ending.stage < 3 && clock.steady_ms() >= ending.next_ms)
            end_step(pid, ending, clock);
        // Without a pidfd the child's end is looked for again a tenth of a
        // second later.
        int timeout_ms = pid_fd >= 0 ? -1 : 100;
        if (ending.stage > 0 && ending.stage < 3) {
            const int64_t left = ending.next_ms - clock.steady_ms();
            const int step_ms = left > 0 ? int(left) : 0;
            if (timeout_ms < 0 || step_ms < timeout_ms) timeout_ms = step_ms;
        }
        const int fds[2] = {pid_fd, hung_up ? -1 : watch_fd};
        const short events[2] = {POLLIN, POLLRDHUP};
        short revents[2] = {};
        clock.wait_events_masked(fds, events, 2, timeout_ms, waiting_mask, revents);
        if (revents[1] & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) hung_up = true;
    }
    // What is left of its group goes with it.
    if (ending.stage > 0) kill(-pid, SIGKILL);
    if (pid_fd >= 0) close(pid_fd);
    return status;
}

class HostChildRunner : public ChildRunner {
public:
    int run(const ChildProgram& program, int* error) override
    {
        // Reading the modes is also the test that it is a terminal.
        const int mode_fd = program.terminal_fd >= 0 ? program.terminal_fd : 0;
        termios modes{};
        const bool have_modes = tcgetattr(mode_fd, &modes) == 0;
        const Seating seat = seating_for(program, have_modes, mode_fd);

        // The door ignores the terminal's interrupt and quit keys while the
        // child has the terminal; the dispositions come back afterwards.
        struct sigaction ignore {}, old_int {}, old_quit {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &old_int);
        sigaction(SIGQUIT, &ignore, &old_quit);
        // SIGTERM and SIGHUP only ask for the end while the child runs, and
        // are looked at between waits; SIGTTOU lets the foreground move.
        fatal_signal_hold(true);
        sigset_t blocked, old_mask;
        sigemptyset(&blocked);
        for (int sig : {SIGTERM, SIGHUP, SIGTTOU}) sigaddset(&blocked, sig);
        sigprocmask(SIG_BLOCK, &blocked, &old_mask);
        sigset_t waiting_mask = old_mask;
        sigdelset(&waiting_mask, SIGTERM);
        sigdelset(&waiting_mask, SIGHUP);

        const char* const fallback[] = {program.path, nullptr};
        const char* const* argv = program.arguments && program.arguments[0] ? program.arguments : fallback;
        const char* const* envp = program.environment ? program.environment : environ;
        int report[2] = {-1, -1};
        int failed = pipe2(report, O_CLOEXEC) == 0 ? 0 : errno;
        pid_t pid = -1;
        if (failed == 0) {
            pid = fork();
            if (pid == 0) start_child(program, seat, argv, envp, report[1]);
            if (pid < 0) failed = errno;
            close(report[1]);
        }
        int status = 0;
        if (pid > 0) {
            // The same steps as the child's, whichever of the two comes first.
            if (!seat.new_session) setpgid(pid, pid);
            if (seat.foreground) tcsetpgrp(seat.terminal, pid);
            int exec_error = 0;
            ssize_t n;
            while ((n = read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
            }
            if (n == ssize_t(sizeof exec_error)) failed = exec_error;
            status = wait_child(pid, program.watch_fd, waiting_mask);
        }
        if (report[0] >= 0) close(report[0]);

        if (have_modes) {
            take_foreground(mode_fd);
            terminal_set_mode(mode_fd, TCSADRAIN, modes);
        }
        sigprocmask(SIG_SETMASK, &old_mask, nullptr);
        fatal_signal_hold(false);
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);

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

}  // namespace vesk
