// The presenter: a copy of what the terminal shows, compared cell by cell
// with the screen to draw: through plain ANSI sequences of its own on a
// terminal that speaks them (xterm and its kin, screen, tmux, linux, the
// VT100 family) or whose type is unknown, otherwise through ncurses (loaded
// at that moment) when it knows the terminal.
// Glyphs are sent as UTF-8. The terminal is in raw mode while it is
// presented on and is put back at close and on a fatal signal.
#include "platform/console/presenter.h"

#include "platform/host/clock.h"
#include "platform/host/charset.h"
#include "platform/console/console_curses.h"
#include "platform/host/cp437.h"
#include "platform/host/fatal_signal.h"
#include "platform/host/terminal_mode.h"
#include "platform/pc/video.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vesk {

namespace {

enum class Presenter { none, curses, ansi };
enum class Colours { mono, eight, sixteen };

struct PresenterState {
    Presenter presenter = Presenter::none;
    int fd = -1;
    bool suspended = false;
    termios saved{};
    bool have_saved = false;
    // curses
    SCREEN* screen = nullptr;
    FILE* out = nullptr;
    FILE* in = nullptr;
    Colours colours = Colours::mono;
    // what the terminal shows now
    uint8_t shown[video_page_bytes] = {};
    bool shown_valid = false;
    bool clear_needed = true;     // the next full drawing starts from a cleared terminal
    bool cursor_shown = false;
    int cursor_row = -1;          // terminal position of the cursor shown
    int cursor_column = -1;
    // The terminal's size; at most 80 x 25 of it is used.
    int rows = video_rows;
    int columns = video_columns;
    // The view: with fewer than 25 rows, the status line keeps the bottom
    // two and the window's rows from view_top fill the rest.
    int view_top = 0;
    bool notice_shown = false;
    struct sigaction saved_winch {};
    // A terminal that is not the door's controlling one sends no SIGWINCH:
    // its size is looked at once a second instead.
    bool own_terminal = true;
    int64_t size_checked_ms = 0;
    // ANSI: the terminal's cursor and colour as the last output left them
    int ansi_row = -1;
    int ansi_column = -1;
    int ansi_attribute = -1;
    std::string ansi_out;
};

PresenterState terminal;
// ncurses, once the curses presenter has loaded it.
const CursesLibrary* nc = nullptr;

// Set by SIGWINCH; the next drawing takes the new size.
volatile sig_atomic_t resized = 0;

// The local screen's status line: its last two rows, always shown.
constexpr int status_rows = 2;
constexpr int status_top = video_rows - status_rows;
// A smaller terminal gets a notice instead of the screen.
constexpr int least_rows = 24;

// For the fatal-signal handler, which may only use plain variables.
volatile sig_atomic_t restore_fd = -1;
termios restore_mode{};
// What the handler writes: colours, wrap and cursor back, the cursor below
// the door's screen, and out of the alternate screen where curses entered
// one. Built while the terminal is taken.
char restore_text[160];
size_t restore_length = 0;

const char ansi_reset[] = "\x1b[0m\x1b[?7h\x1b[?25h";

void write_fd(int fd, const char* data, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a terminal that has gone away: nothing more to show
        data += n;
        length -= static_cast<size_t>(n);
    }
}

// Puts the terminal back when the process is killed.
void restore_on_fatal_signal()
{
    int fd = restore_fd;
    if (fd >= 0) {
        terminal_set_mode(fd, TCSANOW, restore_mode);
        write_fd(fd, restore_text, restore_length);
    }
}

void install_fatal_handlers() { fatal_signal_add_restorer(restore_on_fatal_signal); }

void set_raw_mode(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    terminal_set_mode(fd, TCSADRAIN, t);
}

void restore_mode_now()
{
    if (terminal.have_saved) terminal_set_mode(terminal.fd, TCSADRAIN, terminal.saved);
}

// The terminal's size; a terminal that does not tell counts as 80 x 25.
void query_size()
{
    terminal.rows = video_rows;
    terminal.columns = video_columns;
    winsize ws{};
    if (ioctl(terminal.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        terminal.rows = ws.ws_row;
        terminal.columns = ws.ws_col;
    }
}

void on_resize(int) { resized = 1; }

void catch_resize()
{
    struct sigaction action {};
    action.sa_handler = on_resize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, &terminal.saved_winch);
}

void release_resize() { sigaction(SIGWINCH, &terminal.saved_winch, nullptr); }

bool too_small() { return terminal.rows < least_rows || terminal.columns < video_columns; }

// Terminal rows used, and of them the rows that show the door's window.
int shown_rows() { return terminal.rows < video_rows ? terminal.rows : video_rows; }
int window_rows() { return shown_rows() - status_rows; }

// The page row a terminal row shows.
int page_row(int terminal_row)
{
    int window = window_rows();
    return terminal_row < window ? terminal.view_top + terminal_row : status_top + terminal_row - window;
}

// The terminal row that shows a page row, -1 when it is out of view.
int terminal_row(int row)
{
    if (row >= status_top) return window_rows() + row - status_top;
    row -= terminal.view_top;
    return row >= 0 && row < window_rows() ? row : -1;
}

// Moves the view so the cursor's row shows; returns whether it moved.
bool follow_cursor(int row)
{
    int top = terminal.view_top;
    int window = window_rows();
    if (top > status_top - window) top = status_top - window;
    if (row < status_top) {
        if (row < top) top = row;
        else if (row >= top + window) top = row - window + 1;
    }
    bool moved = top != terminal.view_top;
    terminal.view_top = top;
    return moved;
}

void build_restore_text()
{
    std::string text = std::string(ansi_reset) + "\x1b[" + std::to_string(shown_rows()) + ";1H\r\n";
    if (terminal.presenter == Presenter::curses) {
        const char* leave = nc->tigetstr(const_cast<char*>("rmcup"));
        if (leave && leave != reinterpret_cast<const char*>(-1)) text += leave;
    }
    restore_length = 0;  // the handler writes nothing while the text changes
    if (text.size() >= sizeof restore_text) return;
    std::memcpy(restore_text, text.data(), text.size());
    restore_length = text.size();
}

// ncursesw writes wide characters through the C library's multibyte
// conversion, which needs a UTF-8 character type.
bool ensure_utf8_ctype()
{
    auto is_utf8 = [] {
        const char* set = nl_langinfo(CODESET);
        return set && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
    };
    if (is_utf8()) return true;
    std::string previous = setlocale(LC_CTYPE, nullptr);
    if (setlocale(LC_CTYPE, "") && is_utf8()) return true;
    if (setlocale(LC_CTYPE, "C.UTF-8") && is_utf8()) return true;
    setlocale(LC_CTYPE, previous.c_str());
    return false;
}

void close_curses_files()
{
    if (terminal.out) fclose(terminal.out);
    if (terminal.in) fclose(terminal.in);
    terminal.out = nullptr;
    terminal.in = nullptr;
}

bool start_curses()
{
    const char* term = std::getenv("TERM");
    if (!term || !*term || !ensure_utf8_ctype()) return false;
    nc = console_curses();
    if (!nc) return false;
    // Close-on-exec: no child (the sysop's shell) inherits the console's streams.
    int out_fd = fcntl(terminal.fd, F_DUPFD_CLOEXEC, 0);
    int in_fd = fcntl(terminal.fd, F_DUPFD_CLOEXEC, 0);
    terminal.out = out_fd >= 0 ? fdopen(out_fd, "w") : nullptr;
    terminal.in = in_fd >= 0 ? fdopen(in_fd, "r") : nullptr;
    if (!terminal.out || !terminal.in) {
        if (!terminal.out && out_fd >= 0) close(out_fd);
        if (!terminal.in && in_fd >= 0) close(in_fd);
        close_curses_files();
        return false;
    }
    terminal.screen = nc->newterm(term, terminal.out, terminal.in);
    if (!terminal.screen) {
        close_curses_files();
        return false;
    }
    nc->set_term(terminal.screen);
    const char* cup = nc->tigetstr(const_cast<char*>("cup"));
    if (!cup || cup == reinterpret_cast<const char*>(-1)) {  // cannot place the cursor
        nc->endwin();
        nc->delscreen(terminal.screen);
        terminal.screen = nullptr;
        close_curses_files();
        return false;
    }
    nc->raw();
    nc->noecho();
    nc->nonl();
    nc->typeahead(-1);  // keys waiting must not cut a screen update short
    nc->intrflush(*nc->standard_screen, FALSE);
    nc->keypad(*nc->standard_screen, FALSE);
    nc->scrollok(*nc->standard_screen, FALSE);
    nc->leaveok(*nc->standard_screen, FALSE);
    terminal.colours = Colours::mono;
    if (nc->has_colors() && nc->start_color() == OK) {
        if (*nc->colours >= 16 && *nc->colour_pairs >= 128) terminal.colours = Colours::sixteen;
        else if (*nc->colours >= 8 && *nc->colour_pairs >= 64) terminal.colours = Colours::eight;
    }
    if (terminal.colours != Colours::mono) {
        // Pair 0 is black on black, so that every pair number is fg + bg x n.
        nc->assume_default_colors(COLOR_BLACK, COLOR_BLACK);
        int foregrounds = terminal.colours == Colours::sixteen ? 16 : 8;
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < foregrounds; ++fg) {
                int pair = fg + bg * foregrounds;
                if (pair == 0) continue;
                nc->init_pair(static_cast<short>(pair), static_cast<short>(ansi_pc_colour[fg & 7] + (fg & 8)),
                          static_cast<short>(ansi_pc_colour[bg]));
            }
    }
    set_raw_mode(terminal.fd);
    nc->def_prog_mode();
    nc->clearok(*nc->current_screen, TRUE);
    terminal.rows = *nc->lines;
    terminal.columns = *nc->columns;
    return true;
}

void stop_curses()
{
    nc->endwin();
    nc->delscreen(terminal.screen);
    terminal.screen = nullptr;
    close_curses_files();
}

void curses_cell(int row, int column, uint8_t ch, uint8_t attribute)
{
    wchar_t glyph[2] = {static_cast<wchar_t>(cp437_unicode[ch]), 0};
    int fg = attribute & 0x0F;
    int bg = (attribute >> 4) & 7;
    attr_t attrs = (attribute & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    switch (terminal.colours) {
    case Colours::sixteen: pair = static_cast<short>(fg + bg * 16); break;
    case Colours::eight:
        pair = static_cast<short>((fg & 7) + bg * 8);
        if (fg & 8) attrs |= A_BOLD;
        break;
    case Colours::mono:
        if (fg & 8) attrs |= A_BOLD;
        if (bg) attrs |= A_REVERSE;
        break;
    }
    cchar_t cell;
    nc->setcchar(&cell, glyph, attrs, pair, nullptr);
    nc->wmove(*nc->standard_screen, row, column);
    nc->wadd_wch(*nc->standard_screen, &cell);  // ERR at the last cell only means no cursor advance
}

void ansi_move(int row, int column)
{
    if (terminal.ansi_row == row && terminal.ansi_column == column) return;
    terminal.ansi_out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
    terminal.ansi_row = row;
    terminal.ansi_column = column;
}

void ansi_cell(int row, int column, uint8_t ch, uint8_t attribute)
{
    ansi_move(row, column);
    if (attribute != terminal.ansi_attribute) {
        int fg = attribute & 0x0F;
        terminal.ansi_out += "\x1b[0;3" + std::to_string(ansi_pc_colour[fg & 7]) + ";4" +
                            std::to_string(ansi_pc_colour[(attribute >> 4) & 7]);
        if (fg & 8) terminal.ansi_out += ";1";
        if (attribute & 0x80) terminal.ansi_out += ";5";
        terminal.ansi_out += 'm';
        terminal.ansi_attribute = attribute;
    }
    char utf8[4];
    terminal.ansi_out.append(utf8, utf8_encode(cp437_unicode[ch], utf8));
    // At the right edge the terminal's cursor waits to wrap: place it afresh.
    if (++terminal.ansi_column >= terminal.columns) terminal.ansi_row = -1;
}

void ansi_start_screen()
{
    terminal.ansi_out += "\x1b[0m\x1b[?7l\x1b[?25l\x1b[H\x1b[2J";
    terminal.ansi_row = 0;
    terminal.ansi_column = 0;
    terminal.ansi_attribute = -1;
    terminal.cursor_shown = false;
}

// The next drawing draws every cell; after a clear when asked.
void forget_shown(bool clear)
{
    terminal.shown_valid = false;
    terminal.clear_needed = terminal.clear_needed || clear;
    terminal.cursor_row = -1;
    terminal.cursor_column = -1;
}

// Whether a terminal that sends no SIGWINCH has changed its size.
bool size_changed_quietly()
{
    if (terminal.own_terminal) return false;
    int64_t now = clock_instance().steady_ms();
    if (now - terminal.size_checked_ms < 1000) return false;
    terminal.size_checked_ms = now;
    winsize ws{};
    return ioctl(terminal.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
           (ws.ws_row != terminal.rows || ws.ws_col != terminal.columns);
}

// Takes the size a resize left: the whole screen is drawn again.
void take_new_size()
{
    resized = 0;
    query_size();
    if (terminal.presenter == Presenter::curses) {
        nc->resizeterm(terminal.rows, terminal.columns);
        nc->clearok(*nc->current_screen, TRUE);
    }
    terminal.notice_shown = false;
    build_restore_text();
    forget_shown(true);
}

// A terminal too small for the screen shows one line that says so.
void present_notice()
{
    if (terminal.notice_shown) return;
    std::string text = "VESK: the console needs 80x24, this terminal is " + std::to_string(terminal.columns) +
                       'x' + std::to_string(terminal.rows);
    if (text.size() > static_cast<size_t>(terminal.columns)) text.resize(static_cast<size_t>(terminal.columns));
    if (terminal.presenter == Presenter::curses) {
        WINDOW* window = *nc->standard_screen;
        nc->werase(window);
        nc->wattr_set(window, A_NORMAL, 0, nullptr);
        nc->wmove(window, 0, 0);
        nc->waddnstr(window, text.c_str(), -1);
        nc->curs_set(0);
        nc->wrefresh(window);
    } else {
        std::string out = "\x1b[0m\x1b[?7l\x1b[?25l\x1b[H\x1b[2J" + text;
        write_fd(terminal.fd, out.data(), out.size());
    }
    terminal.notice_shown = true;
    terminal.cursor_shown = false;
    forget_shown(true);
}

}  // namespace

bool presenter_open(int fd)
{
    if (terminal.presenter != Presenter::none) return true;
    if (tcgetattr(fd, &terminal.saved) != 0) return false;
    terminal.fd = fd;
    terminal.have_saved = true;
    terminal.suspended = false;
    terminal.view_top = 0;
    terminal.notice_shown = false;
    terminal.clear_needed = true;
    restore_mode = terminal.saved;
    resized = 0;
    catch_resize();  // before curses starts, so that curses leaves SIGWINCH to us
    terminal.own_terminal = tcgetsid(fd) != -1;
    terminal.size_checked_ms = clock_instance().steady_ms();
    install_fatal_handlers();
    // A terminal that speaks ANSI is drawn by the presenter's own sequences;
    // ncurses (loaded only then) draws the others it knows.
    const char* term = std::getenv("TERM");
    if (!(term && charset_terminal_speaks_ansi(term)) && start_curses()) {
        terminal.presenter = Presenter::curses;
    } else {
        terminal.presenter = Presenter::ansi;
        set_raw_mode(fd);
        query_size();
    }
    build_restore_text();
    restore_fd = fd;
    forget_shown(true);
    return true;
}

void presenter_close()
{
    if (terminal.presenter == Presenter::none) return;
    restore_fd = -1;
    if (terminal.presenter == Presenter::curses) {
        if (!terminal.suspended) stop_curses();
        else {
            nc->delscreen(terminal.screen);
            terminal.screen = nullptr;
            close_curses_files();
        }
    } else if (!terminal.suspended) {
        std::string bye = std::string(ansi_reset) + "\x1b[" + std::to_string(shown_rows()) + ";1H\r\n";
        write_fd(terminal.fd, bye.data(), bye.size());
    }
    release_resize();
    restore_mode_now();
    terminal.fd = -1;
    terminal.have_saved = false;
    terminal.suspended = false;
    terminal.presenter = Presenter::none;
}

bool presenter_active() { return terminal.presenter != Presenter::none; }

bool presenter_suspended() { return terminal.suspended; }

void presenter_draw(const ScreenImage& image)
{
    if (terminal.presenter == Presenter::none || terminal.suspended) return;
    if (resized || size_changed_quietly()) take_new_size();
    if (too_small()) {
        present_notice();
        return;
    }
    const uint8_t* page = image.cells;
    int cursor_row = -1, cursor_column = image.cursor_column;
    bool show_cursor = image.cursor_shown && image.cursor_row >= 0 && image.cursor_row < video_rows &&
                       image.cursor_column >= 0 && image.cursor_column < video_columns;
    if (show_cursor) {
        if (follow_cursor(image.cursor_row)) forget_shown(false);
        cursor_row = terminal_row(image.cursor_row);
        show_cursor = cursor_row >= 0;
    }
    bool cells_same = terminal.shown_valid && std::memcmp(page, terminal.shown, video_page_bytes) == 0;
    bool cursor_same = show_cursor == terminal.cursor_shown &&
                       (!show_cursor || (cursor_row == terminal.cursor_row && cursor_column == terminal.cursor_column));
    if (cells_same && cursor_same) return;

    bool ansi = terminal.presenter == Presenter::ansi;
    if (ansi) {
        terminal.ansi_out.clear();
        if (terminal.clear_needed) ansi_start_screen();
        else if (!cells_same && terminal.cursor_shown) terminal.ansi_out += "\x1b[?25l";
    }
    terminal.clear_needed = false;
    if (!cells_same) {
        for (int row = 0; row < shown_rows(); ++row) {
            const uint8_t* line = page + page_row(row) * video_columns * 2;
            const uint8_t* was = terminal.shown + page_row(row) * video_columns * 2;
            for (int column = 0; column < video_columns; ++column) {
                int at = column * 2;
                if (terminal.shown_valid && line[at] == was[at] && line[at + 1] == was[at + 1]) continue;
                if (ansi) ansi_cell(row, column, line[at], line[at + 1]);
                else curses_cell(row, column, line[at], line[at + 1]);
            }
        }
        std::memcpy(terminal.shown, page, video_page_bytes);
        terminal.shown_valid = true;
    }
    if (ansi) {
        if (show_cursor) {
            ansi_move(cursor_row, cursor_column);
            terminal.ansi_out += "\x1b[?25h";
        } else if (terminal.cursor_shown || !cells_same) {
            terminal.ansi_out += "\x1b[?25l";
        }
        write_fd(terminal.fd, terminal.ansi_out.data(), terminal.ansi_out.size());
    } else {
        nc->curs_set(show_cursor ? 1 : 0);
        if (show_cursor) nc->wmove(*nc->standard_screen, cursor_row, cursor_column);
        nc->wrefresh(*nc->standard_screen);
    }
    terminal.cursor_shown = show_cursor;
    terminal.cursor_row = cursor_row;
    terminal.cursor_column = cursor_column;
}

void presenter_bell()
{
    if (terminal.presenter == Presenter::none || terminal.suspended) return;
    if (terminal.presenter == Presenter::curses) nc->beep();
    else write_fd(terminal.fd, "\a", 1);
}

void presenter_suspend()
{
    if (terminal.presenter == Presenter::none || terminal.suspended) return;
    if (terminal.presenter == Presenter::curses) {
        nc->endwin();
    } else {
        std::string bye = std::string(ansi_reset) + "\x1b[H\x1b[2J";
        write_fd(terminal.fd, bye.data(), bye.size());
    }
    restore_mode_now();
    terminal.suspended = true;
    restore_fd = -1;  // the terminal is the child's now, and already put back
}

void presenter_resume()
{
    if (terminal.presenter == Presenter::none || !terminal.suspended) return;
    terminal.suspended = false;
    restore_fd = terminal.fd;
    if (terminal.presenter == Presenter::curses) nc->reset_prog_mode();
    else set_raw_mode(terminal.fd);
    // The child may have left the terminal at another size. The next drawing
    // draws the whole screen: by then the door has put its own screen back.
    take_new_size();
}

}  // namespace vesk
