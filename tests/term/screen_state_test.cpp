// The saved local screen state comes back whole.
#include "term/screen_state.h"

#include "screen/screen.h"
#include "tests/term/term_fixture.h"

using namespace vesk;

namespace {

// Saves a window, colour and cursor position, changes all three and restores them, so a value that
// the restore leaves out would show as the second setting, such as 0x70 in place of 0x1E.
class ScreenStateTest : public TermTest {};

TEST_F(ScreenStateTest, SavedAndRestored)
{
    screen_window_output();
    screen_set_attrib(0x1E);
    screen_gotoxy(7, 9);
    door_save_screen_state();
    screen_window(1, 24, 80, 25);
    screen_set_attrib(0x70);
    screen_gotoxy(1, 1);
    door_restore_screen_state();
    const ScreenTextInfo info = text_info();
    EXPECT_EQ(info.window_top, 1);
    EXPECT_EQ(info.window_bottom, 23);
    EXPECT_EQ(info.attribute, 0x1E);
    EXPECT_EQ(info.cursor_column, 7);
    EXPECT_EQ(info.cursor_row, 9);
}

}  // namespace
