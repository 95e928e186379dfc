// The sysop's local screen: writes straight into the text-mode video memory
// of the host, with a current window, cursor and colour, and the rectangle
// operations the door needs (saving areas, moving text, framed boxes).
// Coordinates that callers pass are 1-based and relative to the window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc/video.h"

namespace vesk {

struct ScreenTextInfo {
    uint8_t window_left, window_top, window_right, window_bottom;  // 1-based screen
    uint8_t attribute;
    uint8_t cursor_column, cursor_row;  // 1-based, in the window
};

void screen_init();
void screen_window(int left, int top, int right, int bottom);
// The rows above the status line's two, where the door's output goes.
constexpr int screen_output_rows = video_rows - 2;
// The window over the whole screen; over the door's output rows.
inline void screen_window_whole() { screen_window(1, 1, video_columns, video_rows); }
inline void screen_window_output() { screen_window(1, 1, video_columns, screen_output_rows); }
void screen_gotoxy(int column, int row);
void screen_set_attrib(uint8_t attribute);
void screen_set_scroll(bool enabled);
void screen_cursor(bool visible);
void screen_get_text_info(ScreenTextInfo* info);
void screen_putch(char ch);
void screen_puts(const char* text);
// Writes length characters as screen_puts does; a NUL among them is drawn.
void screen_write(const char* bytes, size_t length);
int screen_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void screen_clear();
void screen_clear_eol();
void screen_scroll_up();
int screen_get_text(int left, int top, int right, int bottom, uint8_t* buffer);
int screen_put_text(int left, int top, int right, int bottom, const uint8_t* buffer);
int screen_move_text(int left, int top, int right, int bottom, int dest_column, int dest_row);
uint8_t* screen_create_window(int left, int top, int right, int bottom, uint8_t frame_attribute,
                              const char* title, uint8_t title_attribute);
void screen_delete_window(int left, int top, int right, int bottom, uint8_t* buffer);

}  // namespace vesk
