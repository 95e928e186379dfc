// The model terminal: libvterm's screen layer, UTF-8, alternate screen on.
#include "tests/support/terminal_screen.h"

#include <vterm.h>

#include "platform/host/cp437.h"

using namespace vesk;

// The screen layer belongs to vt_ and goes with it in vterm_free, so only vt_ is kept and the
// other methods obtain the layer again. The reset comes last and puts the screen into a defined
// state before the first feed.
TerminalScreen::TerminalScreen(int rows, int columns)
    : vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns)
{
    vterm_set_utf8(vt_, 1);
    VTermScreen* screen = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
}

TerminalScreen::~TerminalScreen() { vterm_free(vt_); }

void TerminalScreen::feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

std::string TerminalScreen::row_text(int row) const
{
    const VTermScreen* screen = vterm_obtain_screen(vt_);
    std::string text;
    for (int column = 0; column < columns_; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
        char bytes[4];
        // A cell never written holds 0, which becomes a blank so that columns stay aligned and the
        // cut below works. Only the first code point of a cell is taken, so combining marks are
        // dropped.
        text.append(bytes, utf8_encode(cell.chars[0] ? cell.chars[0] : U' ', bytes));
    }
    // On a blank row npos + 1 wraps to 0 and the whole text goes.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string TerminalScreen::text() const
{
    std::string all;
    for (int row = 0; row < rows_; ++row) all += row_text(row) + "\n";
    return all;
}

void TerminalScreen::cursor(int* row, int* column) const
{
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    *row = pos.row;
    *column = pos.col;
}
