// The local screen's window, attribute and cursor, kept while the status line
// or a shell draws elsewhere and put back afterwards.
#include "term/screen_state.h"

#include "screen/screen.h"

namespace vesk {

namespace {

ScreenTextInfo saved_state{1, 1, 80, 25, 7, 1, 1};

}  // namespace

void door_save_screen_state() { screen_get_text_info(&saved_state); }

void door_restore_screen_state()
{
    screen_window(saved_state.window_left, saved_state.window_top, saved_state.window_right,
                  saved_state.window_bottom);
    screen_set_attrib(saved_state.attribute);
    screen_gotoxy(saved_state.cursor_column, saved_state.cursor_row);
}

}  // namespace vesk
