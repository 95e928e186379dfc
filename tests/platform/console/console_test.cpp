// The console on a pseudo-terminal: choosing the terminal, raw mode and its
// restoration, the presenters drawing only changed cells, local keys, and a
// console that hangs up.
#include "platform/console/console.h"

#include "platform/host/clock.h"
#include "platform/host/fake_clock.h"
#include "platform/host/idle.h"
#include "platform/console/keyboard.h"
#include "platform/host/process.h"
#include "platform/pc/video.h"
#include "tests/support/terminal_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace vesk;

namespace {

constexpr int event_timeout_ms = 5000;  // only reached when something is broken
// A terminal that ncurses draws (xterm and its kin get the plain ANSI
// presenter); its alternate screen is ESC[?47h.
constexpr const char* curses_terminal = "Eterm";

class PtyConsole : public testing::Test {
protected:
    void SetUp() override
    {
        if (const char* t = std::getenv("TERM")) saved_term_ = t;
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        char name[256];
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, &ws), 0);
        slave_name_ = name;
        setenv("DOOR_CONSOLE", name, 1);
        unsetenv("TERM");
        video_reset();
        keyboard_clear();
    }

    void TearDown() override
    {
        console_close();
        keyboard_clear();
        if (master_ >= 0) close(master_);
        close(slave_);
        unsetenv("DOOR_CONSOLE");
        if (saved_term_) setenv("TERM", saved_term_->c_str(), 1);
        else unsetenv("TERM");
    }

    // Everything the console wrote since the last call: a marker written
    // after it on the same terminal shows where the console's output ends.
    std::string output()
    {
        static const std::string marker = "<end-of-output>";
        EXPECT_EQ(write(slave_, marker.data(), marker.size()), static_cast<ssize_t>(marker.size()));
        std::string got;
        while (got.size() < marker.size() || got.compare(got.size() - marker.size(), marker.size(), marker) != 0) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, event_timeout_ms) <= 0) {
                ADD_FAILURE() << "no output from the console";
                return got;
            }
            char buffer[8192];
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) return got;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got.substr(0, got.size() - marker.size());
    }

    void type(const std::string& keys)
    {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        pollfd p{console_input_fd(), POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, event_timeout_ms), 1);
        // The keyboard looks at the console at most once a tick outside the
        // idle wait; these tests look again at once.
        idle_forget(console_input_fd());
    }

    termios slave_mode()
    {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

    static void put_cell(int row, int column, uint8_t ch, uint8_t attribute)
    {
        video_memory()[(row * video_columns + column) * 2] = ch;
        video_memory()[(row * video_columns + column) * 2 + 1] = attribute;
    }

    int master_ = -1;
    int slave_ = -1;
    std::string slave_name_;
    std::optional<std::string> saved_term_;
};

TEST_F(PtyConsole, SettingChoosesTheTerminal)
{
    struct Case {
        const char* setting;
        bool local;
        bool opens;
    };
    std::string regular_file = testing::TempDir() + "console_not_a_terminal";
    close(open(regular_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    const Case cases[] = {
        {slave_name_.c_str(), false, true},  // a named device serves remote sessions as well
        {"none", true, false},
        {"auto", false, false},              // a remote session's terminal may be the caller's
        {"/nonexistent/tty", true, false},
        {regular_file.c_str(), true, false},
    };
    for (const Case& c : cases) {
        setenv("DOOR_CONSOLE", c.setting, 1);
        EXPECT_EQ(console_open(c.local), c.opens) << c.setting;
        EXPECT_EQ(console_active(), c.opens) << c.setting;
        EXPECT_EQ(console_input_fd() >= 0, c.opens) << c.setting;
        console_close();
    }
    unlink(regular_file.c_str());
}

TEST_F(PtyConsole, RawWhileOpenAndRestoredOnClose)
{
    termios before = slave_mode();
    for (const char* term : {"", curses_terminal}) {  // the plain ANSI and the curses presenter
        setenv("TERM", term, 1);
        ASSERT_TRUE(console_open(false)) << term;
        termios raw = slave_mode();
        EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u) << term;
        EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u) << term;
        console_suspend();
        EXPECT_EQ(slave_mode().c_lflag, before.c_lflag) << term;
        EXPECT_EQ(console_input_fd(), -1) << term;
        console_resume();
        EXPECT_EQ(slave_mode().c_lflag & (ECHO | ICANON | ISIG), 0u) << term;
        console_close();
        termios after = slave_mode();
        EXPECT_EQ(after.c_lflag, before.c_lflag) << term;
        EXPECT_EQ(after.c_iflag, before.c_iflag) << term;
        EXPECT_FALSE(console_active()) << term;
        output();
    }
}

TEST_F(PtyConsole, AnsiFallbackDrawsOnlyChangedCells)
{
    put_cell(0, 0, 0xC9, 0x1F);
    ASSERT_TRUE(console_open(false));
    console_present();
    std::string first = output();
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(first.find("\x1b[0;37;44;1m\xe2\x95\x94"), std::string::npos);  // bright white on blue

    console_present();
    EXPECT_EQ(output(), "") << "nothing changed, nothing drawn";

    put_cell(2, 5, 0xB0, 0x8E);  // blinking yellow on black
    put_cell(2, 6, 0x01, 0x8E);
    put_cell(24, 79, 'Z', 0x70);
    console_present();
    EXPECT_EQ(output(),
              "\x1b[?25l"
              "\x1b[3;6H\x1b[0;33;40;1;5m\xe2\x96\x91\xe2\x98\xba"
              "\x1b[25;80H\x1b[0;30;47mZ"
              "\x1b[1;1H\x1b[?25h");

    bios_set_cursor(3, 4);
    console_present();
    EXPECT_EQ(output(), "\x1b[4;5H\x1b[?25h");
    bios_set_cursor(25, 80);  // parked: hidden
    console_present();
    EXPECT_EQ(output(), "\x1b[?25l");
}

// Terminals that speak ANSI are drawn by the presenter's own sequences,
// without ncurses and its alternate screen.
TEST_F(PtyConsole, AnsiTerminalsGetThePresentersOwnSequences)
{
    for (const char* term : {"xterm", "xterm-256color", "XTERM", "screen.xterm-256color",
                             "tmux-256color", "rxvt-unicode", "linux", "vt100", "vt220"}) {
        SCOPED_TRACE(term);
        setenv("TERM", term, 1);
        put_cell(0, 0, 0xC9, 0x1F);
        ASSERT_TRUE(console_open(false));
        console_present();
        const std::string first = output();
        EXPECT_NE(first.find("\x1b[0;37;44;1m\xe2\x95\x94"), std::string::npos);
        EXPECT_EQ(first.find("\x1b[?1049h"), std::string::npos);
        console_close();
        output();
    }
}

TEST_F(PtyConsole, ResumeRedrawsTheWholeScreen)
{
    ASSERT_TRUE(console_open(false));
    console_present();
    output();
    console_suspend();
    output();
    console_present();
    EXPECT_EQ(output(), "") << "nothing is drawn while a child has the terminal";
    console_resume();
    console_present();
    EXPECT_NE(output().find("\x1b[2J"), std::string::npos);
}

// A child's run clears the screen array and puts the door's screen back after
// it; the console draws only what is there after that, never the blank.
TEST_F(PtyConsole, ResumeDrawsTheScreenPutBackNotTheChildsBlank)
{
    for (const char* term : {"", curses_terminal}) {
        setenv("TERM", term, 1);
        put_cell(3, 3, 'Q', 0x07);
        ASSERT_TRUE(console_open(false)) << term;
        console_present();
        output();
        console_suspend();
        put_cell(3, 3, ' ', 0x07);
        output();
        console_resume();
        EXPECT_EQ(output(), "") << term;
        put_cell(3, 3, 'Q', 0x07);
        console_present();
        EXPECT_NE(output().find('Q'), std::string::npos) << term;
        console_close();
        output();
    }
}

TEST_F(PtyConsole, CursesPresenterDrawsGlyphsAndOnlyChanges)
{
    setenv("TERM", curses_terminal, 1);
    ASSERT_TRUE(console_open(false));
    put_cell(5, 10, 0xB0, 0x07);
    console_present();
    std::string first = output();
    EXPECT_NE(first.find("\x1b[?47h"), std::string::npos) << "not drawn through the terminal's own description";
    EXPECT_NE(first.find("\xe2\x96\x91"), std::string::npos);
    console_present();
    EXPECT_EQ(output(), "");
    put_cell(20, 40, 0xC4, 0x07);
    console_present();
    std::string change = output();
    EXPECT_NE(change.find("\xe2\x94\x80"), std::string::npos);
    EXPECT_LT(change.size(), 100u) << testing::PrintToString(change);
    console_close();
    EXPECT_NE(output().find("\x1b[?47l"), std::string::npos);
}

TEST_F(PtyConsole, KeysArriveDecoded)
{
    ASSERT_TRUE(console_open(false));
    type("\x1b[Ah");
    ASSERT_TRUE(keyboard_key_waiting());
    EXPECT_EQ(keyboard_read_key(), bios_key_up);
    EXPECT_EQ(keyboard_read_key(), 0x2368);
    EXPECT_FALSE(keyboard_key_waiting());
}

// A console whose terminal goes away (its other end closed, a read of EIO)
// is closed and said to have ended; a fresh start forgets it.
TEST_F(PtyConsole, ATerminalThatGoesAwayEndsTheConsole)
{
    ASSERT_TRUE(console_open(true));
    type("k");
    ASSERT_TRUE(keyboard_key_waiting());
    EXPECT_EQ(keyboard_read_key(), 0x256B);
    EXPECT_FALSE(keyboard_console_ended());
    close(master_);
    master_ = -1;
    for (int i = 0; i < 10 && console_active(); ++i) idle_wait();  // takes the keys and the end
    EXPECT_FALSE(console_active());
    EXPECT_TRUE(keyboard_console_ended());
    EXPECT_FALSE(keyboard_key_waiting());
    keyboard_clear();
    EXPECT_FALSE(keyboard_console_ended());
}

struct InstalledClock {
    explicit InstalledClock(Clock& clock) { clock_install(&clock); }
    ~InstalledClock() { clock_install(nullptr); }
};

// Over ssh a key often arrives in two reads; the decoder waits for the rest
// while the console is quiet for less than the quiet time.
TEST_F(PtyConsole, KeySplitOverTwoWritesIsOneKey)
{
    FakeClock fake;
    InstalledClock installed(fake);
    ASSERT_TRUE(console_open(false));
    type("\x1b");
    EXPECT_FALSE(keyboard_key_waiting()) << "a lone Escape waits for what follows";
    fake.advance_ms(keyboard_quiet_ms - 1);
    type("[A");
    ASSERT_TRUE(keyboard_key_waiting());
    EXPECT_EQ(keyboard_read_key(), bios_key_up);

    type("\x1b[15");
    EXPECT_FALSE(keyboard_key_waiting());
    fake.advance_ms(keyboard_quiet_ms - 1);
    type("~");
    EXPECT_EQ(keyboard_read_key(), 0x3F00);  // F5
    EXPECT_FALSE(keyboard_key_waiting());

    // Quiet for the whole quiet time: Escape, and what comes later is keys
    // of its own. The idle wait passes the time on the fake clock.
    type("\x1b");
    idle_wait();
    EXPECT_FALSE(keyboard_key_waiting());
    idle_wait();
    ASSERT_TRUE(keyboard_key_waiting());
    EXPECT_EQ(keyboard_read_key(), bios_key_escape);
    type("[A");
    EXPECT_EQ(keyboard_read_key(), 0x1A5B);
    EXPECT_EQ(keyboard_read_key(), 0x1E41);

    // CR LF split is one Enter; an LF long after a CR is Enter again.
    for (int64_t gap : {int64_t{1}, int64_t{keyboard_quiet_ms}}) {
        type("\r");
        EXPECT_EQ(keyboard_read_key(), bios_key_enter);
        fake.advance_ms(gap);
        keyboard_poll();
        type("\n");
        EXPECT_EQ(keyboard_read_key(), gap == 1 ? 0 : bios_key_enter) << gap;
    }
}

TEST_F(PtyConsole, IdleWaitPresentsAndEndsAtOnceOnAKey)
{
    FakeClock fake;
    clock_install(&fake);
    ASSERT_TRUE(console_open(false));
    put_cell(0, 0, 'Q', 0x07);
    type("x");
    int64_t before = fake.local_ms();
    idle_wait();
    EXPECT_EQ(fake.local_ms(), before) << "a key that has just arrived ends the wait";
    EXPECT_NE(output().find('Q'), std::string::npos);
    ASSERT_TRUE(keyboard_key_waiting());
    EXPECT_EQ(keyboard_read_key(), 0x2D78);
    idle_wait();
    EXPECT_EQ(fake.local_ms(), before + 55);
    clock_install(nullptr);
}

// Killed while it runs, the door leaves the terminal as it found it: its
// modes, and the normal screen of a terminal that curses took to the
// alternate one.
TEST_F(PtyConsole, KilledDoorPutsTheTerminalBack)
{
    termios before = slave_mode();
    for (const char* term : {"", curses_terminal}) {
        for (int sig : {SIGTERM, SIGHUP}) {
            pid_t child = fork();
            if (child == 0) {
                setenv("TERM", term, 1);
                if (!console_open(false)) _exit(1);
                console_present();
                raise(sig);
                _exit(2);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << term << ' ' << status;
            EXPECT_EQ(WTERMSIG(status), sig);
            termios after = slave_mode();
            EXPECT_EQ(after.c_lflag, before.c_lflag) << term;
            EXPECT_EQ(after.c_iflag, before.c_iflag) << term;
            std::string got = output();
            auto last = [&](const char* text) {
                size_t at = got.rfind(text);
                return at == std::string::npos ? -1 : static_cast<long>(at);
            };
            EXPECT_GT(last("\x1b[?25h"), last("\x1b[?25l")) << term;
            if (*term) {
                EXPECT_GT(last("\x1b[?47l"), last("\x1b[?47h")) << "still on the alternate screen";
            }
        }
    }
}

// The door's last writes before it closes the console (the cleared screen
// at exit) are drawn, though it waits for no key after them.
TEST_F(PtyConsole, CloseDrawsTheLastChanges)
{
    for (const char* term : {"", curses_terminal}) {
        setenv("TERM", term, 1);
        video_reset();
        ASSERT_TRUE(console_open(false)) << term;
        console_present();
        output();
        put_cell(3, 3, 0xDB, 0x07);
        console_close();
        EXPECT_NE(output().find("\xe2\x96\x88"), std::string::npos) << term;
    }
}

// A last message on standard output, when that is the console's terminal,
// is written after the console has given the terminal back, so it stays on
// the screen once the door has ended.
TEST_F(PtyConsole, ALastMessageOnTheConsolesTerminalStaysVisible)
{
    for (const char* term : {"", curses_terminal}) {
        pid_t child = fork();
        if (child == 0) {
            setenv("TERM", term, 1);
            dup2(slave_, 1);
            if (!console_open(false)) _exit(2);
            put_cell(0, 0, 'D', 0x07);
            console_present();
            host_print("Unable to open: X\n");
            put_cell(0, 0, ' ', 0x07);  // the exit clears the screen
            std::exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1) << term;
        std::string got = output();
        size_t message = got.rfind("Unable to open: X");
        ASSERT_NE(message, std::string::npos) << term;
        if (*term) {
            size_t leave = got.rfind("\x1b[?47l");
            ASSERT_NE(leave, std::string::npos) << term;
            EXPECT_GT(message, leave) << "written into the alternate screen";
        } else {
            EXPECT_EQ(got.find("\x1b[", message), std::string::npos) << "drawn over after the message";
        }
    }
}

void put_text(int row, const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        video_memory()[(row * video_columns + static_cast<int>(i)) * 2] = static_cast<uint8_t>(text[i]);
        video_memory()[(row * video_columns + static_cast<int>(i)) * 2 + 1] = 0x07;
    }
}

// A resize redraws the whole screen at the new size: each picture below is
// read from a fresh model terminal fed only what was drawn after the
// resize. At 80 x 24 the status line keeps the bottom two rows and the view
// of the window follows the cursor; below 80 x 24 one line says why.
TEST_F(PtyConsole, ResizeRedrawsForTheNewSize)
{
    put_text(0, "first row");
    put_text(1, "second row");
    put_text(22, "last window row");
    put_text(23, "status one");
    put_text(24, "status two");
    bios_set_cursor(22, 15);
    for (const char* term : {"", curses_terminal}) {
        SCOPED_TRACE(*term ? term : "ansi");
        setenv("TERM", term, 1);
        auto resize = [&](int rows, int columns) {
            winsize ws{};
            ws.ws_row = static_cast<unsigned short>(rows);
            ws.ws_col = static_cast<unsigned short>(columns);
            ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
            raise(SIGWINCH);  // the terminal is not this process's own, so no signal comes by itself
            console_present();
        };
        ASSERT_TRUE(console_open(false));
        console_present();
        {
            TerminalScreen screen(25, 80);
            screen.feed(output());
            EXPECT_EQ(screen.row_text(0), "first row") << screen.text();
            EXPECT_EQ(screen.row_text(24), "status two") << screen.text();
        }
        resize(24, 80);
        {
            TerminalScreen screen(24, 80);
            screen.feed(output());
            EXPECT_EQ(screen.row_text(0), "second row") << screen.text();
            EXPECT_EQ(screen.row_text(21), "last window row") << screen.text();
            EXPECT_EQ(screen.row_text(22), "status one") << screen.text();
            EXPECT_EQ(screen.row_text(23), "status two") << screen.text();
            int row = 0, column = 0;
            screen.cursor(&row, &column);
            EXPECT_EQ(row, 21);
            EXPECT_EQ(column, 15);

            bios_set_cursor(0, 0);  // the door cleared its window: the view goes back up
            console_present();
            screen.feed(output());
            EXPECT_EQ(screen.row_text(0), "first row") << screen.text();
            EXPECT_EQ(screen.row_text(1), "second row") << screen.text();
            EXPECT_EQ(screen.row_text(21), "") << screen.text();
            EXPECT_EQ(screen.row_text(22), "status one") << screen.text();
            bios_set_cursor(22, 15);
        }
        resize(20, 60);
        {
            TerminalScreen screen(20, 60);
            screen.feed(output());
            EXPECT_EQ(screen.row_text(0), "VESK: the console needs 80x24, this terminal is 60x20") << screen.text();
            for (int row = 1; row < 20; ++row) EXPECT_EQ(screen.row_text(row), "") << screen.text();
        }
        resize(30, 100);
        {
            TerminalScreen screen(30, 100);
            screen.feed(output());
            EXPECT_EQ(screen.row_text(0), "first row") << screen.text();
            EXPECT_EQ(screen.row_text(22), "last window row") << screen.text();
            EXPECT_EQ(screen.row_text(24), "status two") << screen.text();
        }
        console_close();
        output();
        resize(25, 80);
    }
}

// A console named by DOOR_CONSOLE that is not the door's own terminal gets
// no SIGWINCH; its new size is taken within a second.
TEST_F(PtyConsole, ResizeOfATerminalThatSendsNoSignalIsSeenWithinASecond)
{
    FakeClock fake;
    InstalledClock installed(fake);
    put_text(24, "status two");
    ASSERT_TRUE(console_open(false));
    console_present();
    output();
    winsize ws{};
    ws.ws_row = 24;
    ws.ws_col = 80;
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
    fake.advance_ms(999);
    console_present();
    EXPECT_EQ(output(), "");
    fake.advance_ms(1);
    console_present();
    TerminalScreen screen(24, 80);
    screen.feed(output());
    EXPECT_EQ(screen.row_text(23), "status two") << screen.text();
}

class HangUp : public PtyConsole, public testing::WithParamInterface<const char*> {};

TEST_P(HangUp, ClosesTheConsoleWithoutBusyWaiting)
{
    setenv("TERM", GetParam(), 1);
    ASSERT_TRUE(console_open(false));
    int fd = console_input_fd();
    close(master_);
    master_ = -1;
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, event_timeout_ms), 1);
    EXPECT_FALSE(keyboard_key_waiting());
    EXPECT_FALSE(console_active());
    EXPECT_EQ(console_input_fd(), -1);
    console_present();  // harmless without a console
    bios_bell();
}

INSTANTIATE_TEST_SUITE_P(Presenters, HangUp, testing::Values("", curses_terminal),
                         [](const auto& info) { return std::string(*info.param ? info.param : "ansi"); });

}  // namespace
