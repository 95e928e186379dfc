// The status line on rows 24 and 25 of the local screen. Pages 0 to 7 are
// drawn by the layout procedure and narrow the door's output to rows 1 to
// 23; page 8 blanks the two rows and gives the output the whole screen. The
// built-in layout draws the main page (0) and the help page (7).
#include "session/status_line.h"

#include <cstring>

#include "door/control.h"
#include "door/init.h"
#include "door/runtime.h"
#include "platform/console/keyboard.h"
#include "screen/screen.h"
#include "term/screen_state.h"

namespace vesk {

uint8_t status_page = status_page_off;

namespace {

constexpr uint8_t status_attribute = 0x70;
constexpr uint8_t alert_attribute = 0xF0;
constexpr uint8_t blank_attribute = 0x07;
constexpr int output_bottom_row = screen_output_rows;

// The bottom-right cell is set directly: writing it through the cursor would
// scroll the whole screen.
void set_last_cell_blank(uint8_t attribute)
{
    const uint8_t cell[2] = {' ', attribute};
    screen_put_text(80, 25, 80, 25, cell);
}

void put_at(int column, int row, const char* text)
{
    if (!text) return;
    screen_gotoxy(column, row);
    screen_puts(text);
}

void blank_status_rows()
{
    char blanks[81];
    std::memset(blanks, ' ', 80);
    blanks[80] = '\0';
    screen_set_attrib(blank_attribute);
    put_at(1, 24, blanks);
    set_last_cell_blank(blank_attribute);
    blanks[79] = '\0';
    put_at(1, 25, blanks);
}

void draw_main_page()
{
    screen_set_attrib(status_attribute);
    put_at(1, 24, door.text_status_row1);
    if (door.text_status_connection) {
        screen_gotoxy(1, 24);
        screen_printf(door.text_status_connection, door.user_name, door.user_location,
                      static_cast<unsigned>(door.baud_rate));
    }
    screen_gotoxy(77, 24);
    if (door.node_number < 1000)
        screen_printf("%d]", door.node_number);
    else
        screen_puts("?]");

    put_at(1, 25, door.text_status_row2);
    set_last_cell_blank(status_attribute);
    screen_gotoxy(11, 25);
    screen_printf("%u", static_cast<unsigned>(door.user_security));
    if (door.text_status_time) {
        screen_gotoxy(24, 25);
        screen_printf(door.text_status_time, door.user_time_left);
    }
    if (door.user_ansi) put_at(40, 25, "[ANSI]");
    if (door.user_avatar) put_at(47, 25, "[AVT]");
    if (door.sysop_next) put_at(35, 25, door.text_status_sysop_next);

    if (door.user_wants_chat) {
        screen_set_attrib(alert_attribute);
        put_at(57, 25, door.text_status_wants_chat);
    }
    if (!door.remote_keys_enabled) {
        screen_set_attrib(alert_attribute);
        put_at(58, 24, door.text_status_keyboard);
    }
}

void draw_help_page()
{
    screen_set_attrib(status_attribute);
    set_last_cell_blank(status_attribute);
    put_at(1, 24, door.text_status_help);
    put_at(1, 25, door.text_status_banner);
}

// The changing fields of the main page, each over its old place. Blanks are
// written in the row's own colour, also after an alert field.
void update_main_page()
{
    screen_set_attrib(status_attribute);
    if (door.text_status_time) {
        screen_gotoxy(24, 25);
        screen_printf(door.text_status_time, door.user_time_left);
    }
    screen_gotoxy(35, 25);
    screen_puts(door.sysop_next && door.text_status_sysop_next ? door.text_status_sysop_next
                                                               : "     ");
    screen_puts(door.user_ansi ? "[ANSI] " : "       ");
    screen_puts(door.user_avatar ? "[AVT] " : "      ");

    if (door.remote_keys_enabled || !door.text_status_keyboard) {
        put_at(58, 24, "          ");
    } else {
        screen_set_attrib(alert_attribute);
        put_at(58, 24, door.text_status_keyboard);
    }
    if (door.user_wants_chat && door.text_status_wants_chat) {
        screen_set_attrib(alert_attribute);
        put_at(57, 25, door.text_status_wants_chat);
    } else {
        screen_set_attrib(status_attribute);
        put_at(57, 25, "           ");
    }
}

void assign_sysop_keys()
{
    door.key_hangup = bios_key_alt_h;
    door.key_drop_to_bbs = bios_key_alt_d;
    door.key_shell = bios_key_alt_j;
    door.key_chat = bios_key_alt_c;
    door.key_sysop_next = bios_key_alt_n;
    door.key_lockout = bios_key_alt_l;
    for (uint16_t& key : door.status_keys) key = 0;
    door.status_keys[status_page_main] = bios_key_f1;
    door.status_keys[status_page_help] = bios_key_f9;
    door.status_keys[status_page_off] = bios_key_f10;
    door.key_keyboard_off = bios_key_alt_k;
    door.key_more_time = bios_key_up;
    door.key_less_time = bios_key_down;
    door.paging_status_page = status_page_unchanged;
}

}  // namespace

void door_status_builtin_layout(uint8_t message)
{
    switch (message) {
    case status_page_main: draw_main_page(); break;
    case status_page_help: draw_help_page(); break;
    case status_message_update + status_page_main: update_main_page(); break;
    case status_message_set_up: assign_sysop_keys(); break;
    default: break;
    }
}

void door_set_statusline(int8_t page)
{
    door_ensure_started();
    if (!door.status_enabled) return;
    if (page < 0 || page > status_page_off) page = status_page_main;
    if (!door.status_redraw && page == status_page) return;

    door_save_screen_state();
    ScreenTextInfo saved{};
    screen_get_text_info(&saved);
    int cursor_row = saved.cursor_row;
    screen_window_whole();

    if (status_page == status_page_off) {
        // The status line is about to cover the rows the cursor is on: move
        // the text up so that the caller's last lines stay visible.
        const int k = cursor_row - output_bottom_row;
        if (k > 0) {
            screen_move_text(1, 1 + k, video_columns, output_bottom_row + k, 1, 1);
            cursor_row = output_bottom_row;
        }
    }
    status_page = static_cast<uint8_t>(page);

    if (page == status_page_off) {
        blank_status_rows();
    } else {
        screen_cursor(false);
        screen_set_scroll(false);
        if (door.status_layout) door.status_layout(static_cast<uint8_t>(page));
        screen_cursor(true);
        screen_set_scroll(true);
        screen_window_output();
    }

    screen_set_attrib(saved.attribute);
    screen_gotoxy(saved.cursor_column, cursor_row);
}

}  // namespace vesk
