// A scripted caller: runs a program (the door) on a pseudo-terminal of 80 x 25,
// types bytes into it, reads what it writes, and reads the door's local
// screen through the DOOR_SCREEN_DUMP file.
//
// Every wait has a deadline and waits in poll on the terminal (reading its
// output meanwhile so that the program never blocks on a full terminal); a
// program still running at a deadline is killed.
//
//   NodeDir node;                                  // tests/support/node_dir.h
//   node.make_local_node({"English", "Deutsch"});
//   DoorProcess door;
//   door.start(DoorOptions::for_node(node));        // runs VESK_BUILD_DIR/vesk
//   ASSERT_TRUE(door.wait_for_screen_text("Enter language Number"));
//   door.send("2\r");
//   EXPECT_EQ(door.wait_exit(), 0);
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class NodeDir;

// The program the whole-program tests run (VESK_BUILD_DIR is a compile
// definition of every test program).
#ifdef VESK_BUILD_DIR
inline std::string vesk_program() { return VESK_BUILD_DIR "/vesk"; }
#endif

struct DoorOptions {
    std::string program;
    std::vector<std::string> args;      // after the program name
    std::string directory;              // working directory
    // The environment is exactly this, plus DOOR_SCREEN_DUMP when set below.
    std::vector<std::string> env;
    std::string screen_dump;            // host path of the dump file, or ""
    // When not negative, the program runs with this user and group (needs
    // root); used to see permissions bite.
    int run_as_uid = -1;
    int run_as_gid = -1;
    // When set, standard error goes to this file instead of the terminal.
    std::string stderr_path;

    // The door in the node's directory with a clean environment: TERM=xterm,
    // PATH, HOME, DOOR_DRIVE_C = the node's root, DOOR_CONSOLE=auto (the
    // terminal), XDG_RUNTIME_DIR = the node's root (so the console socket
    // is <root>/vesk-node1.sock), the screen dump at <root>/screen.bin, and
    // the sanitizer settings of the test run when set.
#ifdef VESK_BUILD_DIR
    static DoorOptions for_node(const NodeDir& node) { return for_node(node, vesk_program()); }
#endif
    static DoorOptions for_node(const NodeDir& node, const std::string& program);
};

// One local screen: 80 x 25 cells of character and attribute.
struct ScreenDump {
    std::vector<uint8_t> bytes;  // 4000 bytes

    // Columns and rows from 1, column first, as the session fixture reads
    // the screen. row_text is a row (1 to 25) as text, code page 437 bytes,
    // its trailing blanks dropped.
    std::string row_text(int row) const;
    uint8_t character_at(int column, int row) const;
    uint8_t attribute_at(int column, int row) const;
    // First row (1 to 25) whose text contains the text, or 0.
    int find_row(const std::string& text) const;
    // The whole screen as 25 lines of text, for failure messages.
    std::string text() const;
};

class DoorProcess {
public:
    DoorProcess() = default;
    ~DoorProcess();  // kills the program when still running
    DoorProcess(const DoorProcess&) = delete;
    DoorProcess& operator=(const DoorProcess&) = delete;

    bool start(const DoorOptions& options);
    pid_t pid() const { return pid_; }

    // Types bytes into the terminal.
    void send(const std::string& bytes);
    // Closes the test's side of the terminal, as a caller who hangs up: the
    // program's side gets a hang-up (SIGHUP when it is its controlling
    // terminal). Output read before stays in output().
    void close_terminal();
    // Everything the program wrote to the terminal so far.
    const std::string& output();
    bool wait_for_output(const std::string& text, int timeout_ms = 10000);
    // Drops what was read so far, so that the next wait looks at new output.
    void forget_output() { output_.clear(); }
    // Waits until everything written so far satisfies the test.
    bool wait_for_output_that(const std::function<bool(const std::string&)>& test, int timeout_ms = 10000);
    // Waits until the descriptor is readable, reading the program's output
    // meanwhile so that its terminal never fills; false at the deadline or
    // once the program has ended with nothing to read on fd.
    bool wait_readable(int fd, int timeout_ms = 10000);
    // Types bytes and waits until the program has read as many more bytes
    // (its read count in /proc), so that the next send arrives in a read of
    // its own. For a program that reads nothing else meanwhile.
    bool send_and_wait_read(const std::string& bytes, int timeout_ms = 10000);
    // Waits, reading none of its output, until the program sleeps in a
    // wait for input or room (poll): for a program that writes until the
    // terminal is full.
    bool wait_until_waiting(int timeout_ms = 10000);
    // Types bytes and waits until the program has taken them from the
    // terminal's input, reading none of its output meanwhile (a caller who
    // has stopped reading; the program may block on a full terminal). For
    // a program that reads nothing else meanwhile.
    bool send_and_wait_taken(const std::string& bytes, int timeout_ms = 10000);
    // Gives the terminal a new size (the program gets SIGWINCH).
    void resize(int rows, int columns);

    // Asks for a dump (SIGUSR1) and waits for a new, whole 4000-byte file.
    bool screen_dump(ScreenDump& dump, int timeout_ms = 10000);
    // Takes dumps until one shows the text, or until one satisfies the test;
    // the last dump is kept in last_dump().
    bool wait_for_screen_text(const std::string& text, int timeout_ms = 10000);
    bool wait_for_screen(const std::function<bool(const ScreenDump&)>& test,
                         int timeout_ms = 10000);
    const ScreenDump& last_dump() const { return last_dump_; }

    // Waits for the end: the exit status, 128 + signal when a signal ended
    // it, or -1 when the deadline passed (the program is then killed).
    int wait_exit(int timeout_ms = 20000);
    bool running();

private:
    // Reads what the terminal has for at most timeout_ms; false once the
    // terminal has closed.
    bool pump(int timeout_ms);
    // Reads what the terminal has now; false once it has closed.
    bool read_terminal();
    // Waits at most timeout_ms for output (which it reads), room on the
    // terminal when asked, the program's end, or input on fd. A terminal
    // that has closed is no longer waited on.
    struct Woken {
        bool closed = false;  // the terminal has closed
        bool room = false;
        bool ended = false;
        bool fd_ready = false;
    };
    Woken wait_terminal(int timeout_ms, bool for_room = false, int fd = -1);
    void reap(bool block);
    // An inotify watch that is readable after the program has read from its
    // terminal (made at the first use), or -1.
    int terminal_reads();

    pid_t pid_ = -1;
    int master_ = -1;
    int pid_fd_ = -1;      // readable once the program has ended
    int dump_watch_ = -1;  // inotify on the dump file's directory
    int read_watch_ = -1;  // inotify on the terminal's own end, for its reads
    bool terminal_closed_ = false;
    int status_ = -1;
    bool exited_ = false;
    std::string output_;
    std::string dump_path_;
    std::string program_copy_dir_;  // where a copy for another user lies
    ScreenDump last_dump_;
};
