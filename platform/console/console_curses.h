// ncurses for the console, loaded only when a console is drawn through it:
// a door without a console (a remote session, a test) and the bbsdata
// command never map the library. The functions and variables the presenter
// uses come through one table filled from the library at its first use.
#pragma once
#include <curses.h>

namespace vesk {

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#ifndef NCURSES_NOMACROS
#define NCURSES_NOMACROS 1
#endif

#define CONSOLE_CURSES_FUNCTIONS(X)                                                              \
    X(newterm) X(set_term) X(delscreen) X(endwin) X(tigetstr) X(raw) X(noecho) X(nonl)            \
    X(typeahead) X(intrflush) X(keypad) X(scrollok) X(leaveok) X(has_colors) X(start_color)       \
    X(assume_default_colors) X(init_pair) X(def_prog_mode) X(reset_prog_mode) X(clearok)          \
    X(setcchar) X(wmove) X(wadd_wch) X(waddnstr) X(werase) X(wattr_set) X(wrefresh) X(curs_set)   \
    X(beep) X(resizeterm)

struct CursesLibrary {
#define CONSOLE_CURSES_MEMBER(name) decltype(&::name) name;
    CONSOLE_CURSES_FUNCTIONS(CONSOLE_CURSES_MEMBER)
#undef CONSOLE_CURSES_MEMBER
    // The library's variables.
    WINDOW** standard_screen;  // stdscr
    WINDOW** current_screen;   // curscr
    int* lines;
    int* columns;
    int* colours;
    int* colour_pairs;
};

// The library, loaded at the first call; nullptr when it cannot be loaded
// (the console then draws with plain ANSI sequences).
const CursesLibrary* console_curses();

}  // namespace vesk
