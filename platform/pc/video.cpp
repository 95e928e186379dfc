// The host "BIOS" video state: one text page of 80 x 25 cells laid out as
// video memory, the mode, the cursor position and shape.
#include "platform/pc/video.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vesk {

namespace {

constexpr uint16_t default_cursor_shape = 0x0607;

struct VideoState {
    uint8_t page[video_page_bytes];
    int mode;
    int cursor_row;
    int cursor_column;
    uint16_t cursor_shape;
};

void clear_page(uint8_t* page)
{
    for (int i = 0; i < video_page_bytes; i += 2) {
        page[i] = ' ';
        page[i + 1] = 7;
    }
}

VideoState make_start_state()
{
    VideoState s{};
    clear_page(s.page);
    s.mode = 3;
    s.cursor_shape = default_cursor_shape;
    return s;
}

VideoState video = make_start_state();

std::vector<void (*)()>& bells()
{
    // Never destroyed: the console takes its bell off at exit, after static
    // objects may have gone.
    static auto* list = new std::vector<void (*)()>;
    return *list;
}

// How the page's writer puts rows it keeps out of order back in order.
void (*pending_order)() = nullptr;

void put_in_order()
{
    if (auto order = pending_order) {
        pending_order = nullptr;
        order();
    }
}

}  // namespace

uint8_t* video_memory()
{
    put_in_order();
    return video.page;
}

void video_defer_order(void (*order)()) { pending_order = order; }

int video_mode() { return video.mode; }

// Bit 7 of the mode keeps the page as it is, as the BIOS does; the text
// page stays 80 x 25 whatever the mode number.
void video_set_mode(int mode)
{
    put_in_order();
    video.mode = mode & 0xFF;
    if (!(mode & 0x80)) clear_page(video.page);
    video.cursor_row = 0;
    video.cursor_column = 0;
    video.cursor_shape = default_cursor_shape;
}

int video_active_page() { return 0; }

void bios_get_cursor(int* row, int* column)
{
    if (row) *row = video.cursor_row;
    if (column) *column = video.cursor_column;
}

void bios_set_cursor(int row, int column)
{
    video.cursor_row = row & 0xFF;
    video.cursor_column = column & 0xFF;
}

uint16_t bios_get_cursor_shape() { return video.cursor_shape; }

void bios_set_cursor_shape(uint16_t shape) { video.cursor_shape = shape; }

bool video_cursor_shown()
{
    return !(video.cursor_shape & 0x2000) && video.cursor_row < video_rows &&
           video.cursor_column < video_columns;
}

void bios_bell()
{
    for (auto ring : bells()) ring();
}

void video_add_bell(void (*ring)())
{
    auto& list = bells();
    if (ring && std::find(list.begin(), list.end(), ring) == list.end()) list.push_back(ring);
}

void video_remove_bell(void (*ring)())
{
    auto& list = bells();
    list.erase(std::remove(list.begin(), list.end(), ring), list.end());
}

void video_reset()
{
    put_in_order();
    video = make_start_state();
}

}  // namespace vesk
