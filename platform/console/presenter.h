// The presenter: shows a local screen (80 x 25 cells of character and
// attribute, laid out as text-mode video memory, and a cursor) on a
// terminal, with code page 437 glyphs as Unicode and the 16 PC colours. It
// keeps a copy of what the terminal shows and draws only the cells that
// differ. A terminal smaller than 80 x 25 keeps the status line (the last
// two rows) in view and shows the rows of the window around the cursor; one
// smaller than 80 x 24 gets a notice instead. A resize redraws everything.
// One terminal a process: the door's console, or the terminal of an attach.
#pragma once

#include <cstdint>

namespace vesk {

struct ScreenImage {
    const uint8_t* cells;  // video_page_bytes: character then attribute, row after row
    int cursor_row;        // from 0
    int cursor_column;     // from 0
    bool cursor_shown;
};

// Takes the terminal on fd: raw mode, ncurses when the terminal type is
// known, otherwise plain ANSI sequences of its own. The terminal is put back
// at presenter_close and on a fatal signal. False when fd is no terminal.
bool presenter_open(int fd);
// Puts the terminal back; what was drawn last stays on it, the cursor below.
void presenter_close();
bool presenter_active();
// Draws what changed since the last drawing (everything after a resize).
void presenter_draw(const ScreenImage& image);
void presenter_bell();
// Gives the terminal back for a while (to a child program) and takes it
// again; the drawing after a resume draws the whole screen.
void presenter_suspend();
void presenter_resume();
bool presenter_suspended();

}  // namespace vesk
