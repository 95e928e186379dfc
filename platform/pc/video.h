// The PC's text-mode video as the host "BIOS" keeps it: 80 x 25 cells of
// character and attribute, laid out as video memory at B800h, the video mode
// (always 3 here), the active page, the cursor position and shape.
#pragma once

#include <cstdint>

namespace vesk {

constexpr int video_columns = 80;
constexpr int video_rows = 25;
constexpr int video_page_bytes = video_columns * video_rows * 2;  // 4000
// ANSI colour numbers (less 30 or 40) and PC colour values name the same
// eight colours with red and blue swapped: the table turns either into the
// other.
constexpr uint8_t ansi_pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// First cell of the active page: video_page_bytes bytes, character then
// attribute for each cell, row after row.
uint8_t* video_memory();
// A writer that keeps rows of the page out of order for a while (the local
// screen turns a scrolling window's rows as a ring) names how to put them
// in order: the next video_memory(), mode set or reset calls it first, once.
void video_defer_order(void (*put_in_order)());

int video_mode();              // interrupt 10h AH = 0Fh, AL
void video_set_mode(int mode); // AH = 00h; clears the page
int video_active_page();       // AH = 0Fh, BH

// The BIOS cursor, 0-based screen row and column (row 25, column 80 parks it
// outside the screen).
void bios_get_cursor(int* row, int* column);
void bios_set_cursor(int row, int column);
// Cursor shape: start line high byte, end line low byte; bit 5 of the start
// line (0x2000) hides the cursor.
uint16_t bios_get_cursor_shape();
void bios_set_cursor_shape(uint16_t shape);

// Whether the cursor shows: not hidden by its shape and not parked outside
// the screen.
bool video_cursor_shown();

// DOS character output of the bell (interrupt 21h AH = 02h with 7): rings
// every bell added, none when none is.
void bios_bell();
// Who hears the bell: the console and the console socket add theirs while
// they are open.
void video_add_bell(void (*ring)());
void video_remove_bell(void (*ring)());

// Puts the video state back to its start (tests).
void video_reset();

}  // namespace vesk
