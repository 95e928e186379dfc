// The scripted caller of the whole-program tests: a program on a
// pseudo-terminal, its output, its screen dumps and its exit status.
#include "tests/support/door_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/node_dir.h"

namespace {

using steady = std::chrono::steady_clock;

// Runs a program on a pseudo-terminal and lets a test act as its caller: it sends bytes, gathers
// what comes back and waits, up to a deadline, for output, input being read, a screen dump or the
// end. start comes first and sets up the terminal and process descriptors that the other calls
// share. Waits that go through wait_terminal also drain the terminal into output_, so the program
// does not stall on a full buffer meanwhile. The exit status is collected once, in reap, and the
// process is signalled only while it has not been reaped.
steady::time_point deadline_after(int timeout_ms)
{
    return steady::now() + std::chrono::milliseconds(timeout_ms);
}

// Never negative, because poll takes a negative timeout as "wait for ever". Fractions are cut off,
// so less than a millisecond left counts as 0.
int ms_left(steady::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// What tells one dump from the next at the same path. A file that cannot be looked up keeps the
// defaults, with present false, so the first dump ever written also counts as a change.
struct FileStamp {
    bool present = false;
    ino_t inode = 0;
    timespec modified{};
    off_t size = 0;
};

FileStamp stamp_of(const std::string& path)
{
    FileStamp stamp;
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        stamp.present = true;
        stamp.inode = info.st_ino;
        stamp.modified = info.st_mtim;
        stamp.size = info.st_size;
    }
    return stamp;
}

bool same_file(const FileStamp& a, const FileStamp& b)
{
    // A rename into place brings another inode, and a write in place another modification time;
    // either makes the files differ. The size is checked separately by screen_dump.
    return a.present == b.present && a.inode == b.inode &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

}  // namespace

DoorOptions DoorOptions::for_node(const NodeDir& node, const std::string& program)
{
    DoorOptions options;
    options.program = program;
    options.directory = node.node();
    options.screen_dump = node.root() + "/screen.bin";
    // This is the program's whole environment: start hands the list to execve, so nothing of the
    // test's own environment gets in unless it is named here.
    options.env = {"TERM=xterm", "PATH=/usr/bin:/bin", "HOME=" + node.root(),
                   "DOOR_DRIVE_C=" + node.root(), "DOOR_CONSOLE=auto",
                   // the console socket, vesk-node1.sock, in the node's tree
                   "XDG_RUNTIME_DIR=" + node.root()};
    // A sanitizer build of the door reports as the tests ask.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = getenv(name)) options.env.push_back(std::string(name) + "=" + value);
    return options;
}

std::string ScreenDump::row_text(int row) const
{
    std::string text;
    // A full dump is 80 columns by 25 rows at two bytes a cell, 4000 bytes; anything shorter reads
    // as empty.
    if (bytes.size() < 4000 || row < 1 || row > 25) return text;
    for (int column = 1; column <= 80; ++column) text += static_cast<char>(character_at(column, row));
    // Trailing blanks are cut. For a row of blanks the search gives npos, which plus one wraps to
    // 0 and leaves an empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

uint8_t ScreenDump::character_at(int column, int row) const
{
    if (bytes.size() < 4000) return 0;
    // Cells lie row by row, character first and attribute second: column 1 of row 24 is at byte 23
    // * 80 * 2 = 3680, its attribute at 3681.
    return bytes.at(((row - 1) * 80 + (column - 1)) * 2);
}

uint8_t ScreenDump::attribute_at(int column, int row) const
{
    if (bytes.size() < 4000) return 0;
    return bytes.at(((row - 1) * 80 + (column - 1)) * 2 + 1);
}

// Returns the first row holding the text, or 0, which is no valid row. Text that runs over a row's
// end is not found, nor is text that ends in blanks trimmed by row_text.
int ScreenDump::find_row(const std::string& text) const
{
    for (int row = 1; row <= 25; ++row)
        if (row_text(row).find(text) != std::string::npos) return row;
    return 0;
}

std::string ScreenDump::text() const
{
    std::string all;
    for (int row = 1; row <= 25; ++row) all += row_text(row) + "\n";
    return all;
}

DoorProcess::~DoorProcess()
{
    // Once reaped, the process number may belong to another process, so it is signalled only
    // before that. The blocking reap after the kill leaves no zombie behind.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        reap(true);
    }
    for (int fd : {master_, pid_fd_, dump_watch_, read_watch_})
        if (fd >= 0) close(fd);
    if (!program_copy_dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(program_copy_dir_, ignored);
    }
}

// Output still waiting is collected first, since closing the descriptor would lose it. The close
// hangs up the terminal, and -1 makes later calls treat it as gone.
void DoorProcess::close_terminal()
{
    pump(0);
    if (master_ >= 0) close(master_);
    master_ = -1;
}

namespace {

// The program copied into a fresh directory that every user may enter: the
// build tree may lie in a directory only its owner can reach (a clone in a
// mode-0700 home), where another user could not run it.
std::string copy_for_other_user(const std::string& program, std::string& dir)
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vesk-program-XXXXXX").string();
    // mkdtemp writes the chosen name into the string itself. On failure dir stays empty and the
    // program is run from where it is.
    if (!mkdtemp(pattern.data())) return program;
    dir = pattern;
    // mkdtemp creates the directory for its owner alone, so it has to be opened before another
    // user can enter it.
    chmod(dir.c_str(), 0755);
    std::string copy = dir + "/" + std::filesystem::path(program).filename().string();
    std::error_code error;
    std::filesystem::copy_file(program, copy, error);
    if (error) return program;
    chmod(copy.c_str(), 0755);
    return copy;
}

}  // namespace

// True means only that the fork worked. A child that cannot be set up ends with 126 and one that
// cannot execute the program with 127, both seen later through wait_exit.
bool DoorProcess::start(const DoorOptions& options)
{
    dump_path_ = options.screen_dump;
    std::vector<std::string> env = options.env;
    if (!dump_path_.empty()) env.push_back("DOOR_SCREEN_DUMP=" + dump_path_);

    // Everything the child needs is prepared before the fork.
    std::string program = options.program;
    if (options.run_as_uid >= 0 && program_copy_dir_.empty())
        program = copy_for_other_user(program, program_copy_dir_);
    // The pointers refer into program, options.args and env, so none of these strings may change
    // or go away before execve.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    // A dump asked for before the program catches the signal waits until
    // it does, rather than ending it: the program starts with the signal
    // held back, from the fork on.
    sigset_t dump_signal, old_mask;
    sigemptyset(&dump_signal);
    if (!dump_path_.empty()) sigaddset(&dump_signal, SIGUSR1);
    // Without a dump path the set is empty and this blocks nothing, but it still fills old_mask
    // for the restore below.
    sigprocmask(SIG_BLOCK, &dump_signal, &old_mask);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    // Only the parent takes its old mask back, also after a failed fork. The child keeps the
    // signal blocked, and a blocked mask survives execve.
    if (pid_ != 0) sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        // The child leaves by _exit, so the test program's exit handlers do not run twice and its
        // copied stream buffers are not flushed.
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
        // Groups go before the user: after setuid the process would no longer have the right to
        // change them.
        if (options.run_as_gid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.run_as_gid)) != 0))
            _exit(126);
        if (options.run_as_uid >= 0 && setuid(static_cast<uid_t>(options.run_as_uid)) != 0)
            _exit(126);
        if (!options.stderr_path.empty()) {
            // Opened after the change of user, so a new file belongs to the user the program runs
            // as. Error messages then stay out of the terminal output.
            int fd = open(options.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
            close(fd);
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // read_terminal reads until nothing is left, which would block for ever on a blocking
    // descriptor.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Not inherited by the programs started after this one, so that closing
    // it is a hang-up whatever else runs.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    // Readable once the program has ended: the waits for its end wait on it.
    pid_fd_ = int(syscall(SYS_pidfd_open, pid_, 0));
    if (pid_fd_ >= 0) fcntl(pid_fd_, F_SETFD, FD_CLOEXEC);
    return true;
}

// A terminal takes only so much input at once, so the rest waits for room, five seconds in all.
// Output is drained during the wait, as the program may be stuck writing and so not reading.
// Giving up is silent; the caller sees it only in what follows.
void DoorProcess::send(const std::string& bytes)
{
    size_t done = 0;
    auto deadline = deadline_after(5000);
    while (done < bytes.size() && master_ >= 0) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            if (ms_left(deadline) == 0 || wait_terminal(ms_left(deadline), true).ended) return;
        }
    }
}

// False means the terminal is closed. A timeout without output gives true, so the result does not
// say whether anything arrived.
bool DoorProcess::pump(int timeout_ms)
{
    if (master_ < 0) return false;
    pollfd entry{master_, POLLIN, 0};
    if (poll(&entry, 1, timeout_ms) <= 0) return true;
    return read_terminal();
}

bool DoorProcess::read_terminal()
{
    char buffer[4096];
    for (;;) {
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        return false;  // end of file or EIO: the program's side is closed
    }
}

// Sleeps until the terminal, the program's end or the extra descriptor has something to report,
// and reads any output at once. All flags stay false on a timeout.
DoorProcess::Woken DoorProcess::wait_terminal(int timeout_ms, bool for_room, int fd)
{
    Woken woken;
    // A closed terminal reports a hang-up at every poll, which would turn each later wait into a
    // busy loop, so it is left out from then on.
    pollfd entries[3] = {{terminal_closed_ ? -1 : master_, short(POLLIN | (for_room ? POLLOUT : 0)), 0},
                         {pid_fd_, POLLIN, 0},
                         {fd, POLLIN, 0}};
    // Without a pidfd the program's end is looked for again soon.
    if (pid_fd_ < 0 && timeout_ms > 10) timeout_ms = 10;
    if (poll(entries, 3, timeout_ms) <= 0) return woken;
    woken.ended = entries[1].revents != 0;
    woken.fd_ready = entries[2].revents != 0;
    woken.room = (entries[0].revents & POLLOUT) != 0;
    // closed is set only in the call that finds the end; terminal_closed_ remembers it for later
    // ones.
    if (entries[0].revents & (POLLIN | POLLHUP | POLLERR)) terminal_closed_ = woken.closed = !read_terminal();
    return woken;
}

const std::string& DoorProcess::output()
{
    pump(0);
    return output_;
}

bool DoorProcess::wait_for_output(const std::string& text, int timeout_ms)
{
    return wait_for_output_that([&](const std::string& out) { return out.find(text) != std::string::npos; },
                                timeout_ms);
}

// The test sees all the output gathered so far, not just what is new, so text that came before the
// call satisfies it at once.
bool DoorProcess::wait_for_output_that(const std::function<bool(const std::string&)>& test, int timeout_ms)
{
    auto deadline = deadline_after(timeout_ms);
    while (!test(output_)) {
        if (ms_left(deadline) == 0) return false;
        // The read that met the end may still have added the last bytes, so they are tested before
        // giving up.
        if (!pump(ms_left(deadline))) return test(output_);
    }
    return true;
}

bool DoorProcess::wait_readable(int fd, int timeout_ms)
{
    auto deadline = deadline_after(timeout_ms);
    for (;;) {
        // Looked up before the poll: if the program has ended, what it wrote last is already
        // there, and the poll below still finds it.
        const bool ended = !running();
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 0) > 0) return true;
        if (ended || ms_left(deadline) == 0) return false;
        if (wait_terminal(ms_left(deadline), false, fd).fd_ready) return true;
    }
}

namespace {

// Bytes the process has read so far (rchar of /proc/PID/io), -1 when unknown.
long long bytes_read_by(pid_t pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

}  // namespace

// Watches the program's side of the terminal for reads, set up at first use and then kept. With -1
// the waits still work, looking again every read_look_again_ms.
int DoorProcess::terminal_reads()
{
    if (read_watch_ >= 0 || master_ < 0) return read_watch_;
    const char* name = ptsname(master_);
    read_watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (read_watch_ >= 0 && (!name || inotify_add_watch(read_watch_, name, IN_ACCESS) < 0)) {
        close(read_watch_);
        read_watch_ = -1;
    }
    return read_watch_;
}

namespace {

// How long a wait for the program's reads waits before it looks again
// without an event: the counts it looks at may move a moment after the read
// that woke it, and a kernel may send no read events for terminals.
constexpr int read_look_again_ms = 100;

void forget_events(int watch)
{
    char events[4096];
    // Events left unread would keep the descriptor ready and make the next poll return at once.
    // The watch does not block, so the loop ends when it is empty.
    while (watch >= 0 && read(watch, events, sizeof events) > 0) {
    }
}

}  // namespace

bool DoorProcess::send_and_wait_read(const std::string& bytes, int timeout_ms)
{
    const int watch = terminal_reads();
    // Taken before sending, or a quick read would already be in the count. From 5000, three bytes
    // sent are taken as read at 5003; the count covers the program's reads from files too.
    long long before = bytes_read_by(pid_);
    send(bytes);
    if (before < 0) return false;
    auto deadline = deadline_after(timeout_ms);
    while (bytes_read_by(pid_) < before + static_cast<long long>(bytes.size())) {
        if (ms_left(deadline) == 0) return false;
        const int left = ms_left(deadline);
        const Woken woken = wait_terminal(left < read_look_again_ms ? left : read_look_again_ms, false, watch);
        if (woken.closed || woken.ended) return false;
        if (woken.fd_ready) forget_events(watch);
    }
    return true;
}

bool DoorProcess::wait_until_waiting(int timeout_ms)
{
    auto deadline = deadline_after(timeout_ms);
    const std::string proc = "/proc/" + std::to_string(pid_);
    for (;;) {
        std::ifstream stat_file(proc + "/stat");
        std::string stat_text((std::istreambuf_iterator<char>(stat_file)), {});
        // The name stands in parentheses and may itself hold blanks or brackets, so the last
        // bracket is the one to trust. In "42 (a b) S 1" the state is two characters after it.
        const size_t after_name = stat_text.rfind(')');
        const char state = after_name != std::string::npos && after_name + 2 < stat_text.size()
                               ? stat_text[after_name + 2]
                               : '?';
        std::ifstream wchan_file(proc + "/wchan");
        std::string wchan;
        wchan_file >> wchan;
        // Sleeping alone could mean a wait for a disk or a lock; the kernel function's name shows
        // that it sleeps in a poll.
        if (state == 'S' && wchan.find("poll") != std::string::npos) return true;
        if (state == '?' || state == 'Z' || ms_left(deadline) == 0) return false;
        pollfd none{-1, 0, 0};
        // With no descriptor to watch, this is a pause of one millisecond.
        poll(&none, 0, 1);
    }
}

// Stricter than send_and_wait_read: besides the count of bytes read, the terminal's input queue
// must be empty. It gives false if the program ends first.
bool DoorProcess::send_and_wait_taken(const std::string& bytes, int timeout_ms)
{
    const int watch = terminal_reads();
    const long long before = bytes_read_by(pid_);
    send(bytes);
    const char* name = master_ >= 0 ? ptsname(master_) : nullptr;
    if (!name || before < 0) return false;
    auto deadline = deadline_after(timeout_ms);
    for (;;) {
        // The program's side is opened for each look only, so that the
        // terminal still hangs up when the program ends.
        int side = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        int waiting = -1;
        if (side >= 0) {
            // Asked on the program's side, FIONREAD tells how many bytes sent to it are still
            // unread.
            if (ioctl(side, FIONREAD, &waiting) != 0) waiting = -1;
            close(side);
        }
        // Bytes on their way into the terminal are not counted yet: the
        // program's reads say they have arrived.
        if (waiting == 0 && bytes_read_by(pid_) >= before + static_cast<long long>(bytes.size()))
            return true;
        if (waiting < 0 || ms_left(deadline) == 0) return false;
        // Woken by the program's next read of its terminal, or its end.
        const int left = ms_left(deadline);
        pollfd entries[2] = {{watch, POLLIN, 0}, {pid_fd_, POLLIN, 0}};
        if (poll(entries, 2, left < read_look_again_ms ? left : read_look_again_ms) > 0) {
            if (entries[1].revents) return false;
            forget_events(watch);
        }
    }
}

void DoorProcess::resize(int rows, int columns)
{
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // When the size really changes, the kernel sends SIGWINCH to the terminal's foreground
    // processes.
    if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
}

// Collects the exit status once, since a second waitpid would find no child. An end by signal is
// stored as 128 plus its number, as shells do: SIGKILL gives 137.
void DoorProcess::reap(bool block)
{
    if (pid_ <= 0 || exited_) return;
    int status = 0;
    pid_t done = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (done == pid_) {
        exited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
}

bool DoorProcess::running()
{
    reap(false);
    return pid_ > 0 && !exited_;
}

bool DoorProcess::screen_dump(ScreenDump& dump, int timeout_ms)
{
    if (dump_path_.empty() || !running()) return false;
    auto deadline = deadline_after(timeout_ms);
    // The program writes the dump beside it and renames it into place: the
    // rename, or a write in place, wakes the wait.
    if (dump_watch_ < 0) {
        dump_watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The directory is watched and not the file, because a rename puts a new file at the path
        // and a watch on the old one would miss it.
        const std::string directory = std::filesystem::path(dump_path_).parent_path().string();
        if (dump_watch_ >= 0 &&
            inotify_add_watch(dump_watch_, directory.empty() ? "." : directory.c_str(),
                              IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
            close(dump_watch_);
            dump_watch_ = -1;
        }
    }
    if (dump_watch_ < 0) return false;
    // Both the watch and this stamp come before the signal; a dump written right after it could
    // otherwise pass for the old one.
    FileStamp before = stamp_of(dump_path_);
    kill(pid_, SIGUSR1);
    for (;;) {
        FileStamp now = stamp_of(dump_path_);
        if (now.present && now.size == 4000 && !same_file(now, before)) {
            std::ifstream in(dump_path_, std::ios::binary);
            dump.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // The file may be replaced or cut short between the look at its size and the read, so
            // the bytes actually read are counted again.
            if (dump.bytes.size() == 4000) return true;
        }
        if (ms_left(deadline) == 0 || !running()) return false;
        if (wait_terminal(ms_left(deadline), false, dump_watch_).fd_ready) {
            char events[4096];
            while (read(dump_watch_, events, sizeof events) > 0) {
            }
        }
    }
}

bool DoorProcess::wait_for_screen_text(const std::string& text, int timeout_ms)
{
    return wait_for_screen([&](const ScreenDump& dump) { return dump.find_row(text) != 0; },
                           timeout_ms);
}

// Asks for a new dump on each turn until one passes. The latest stays in last_dump_ whether it
// passed or not.
bool DoorProcess::wait_for_screen(const std::function<bool(const ScreenDump&)>& test,
                                  int timeout_ms)
{
    auto deadline = deadline_after(timeout_ms);
    for (;;) {
        // The extra millisecond keeps the last try from starting with no time at all.
        if (screen_dump(last_dump_, ms_left(deadline) + 1) && test(last_dump_)) return true;
        if (ms_left(deadline) == 0 || !running()) return false;
        pump(20);
    }
}

// A program still running at the deadline is killed and gives -1, which no collected status can
// be, as those start at 0.
int DoorProcess::wait_exit(int timeout_ms)
{
    auto deadline = deadline_after(timeout_ms);
    while (running()) {
        if (ms_left(deadline) == 0) {
            kill(pid_, SIGKILL);
            reap(true);
            return -1;
        }
        wait_terminal(ms_left(deadline));
    }
    // Picks up what the program wrote just before it ended, so that output() is complete
    // afterwards.
    pump(0);
    return status_;
}
