// The sysop's local screen: a window, cursor and colour over the host's
// text-mode video memory, written a cell at a time without a BIOS call per
// character. The BIOS is used only for the video mode, the cursor shape and
// the hardware cursor.
#include "screen/screen.h"

#include "platform/pc/video.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk {

namespace {

struct ScreenState {
    uint8_t* memory;
    int page;
    int left, top, right, bottom;  // 0-based screen cells, inclusive
    int column, row;               // 0-based, relative to the window
    uint8_t attribute;
    bool scroll;
    bool cursor_visible;
    int turn;  // rows the window's ring is turned by (0: the rows in order)
};

ScreenState st{};

constexpr uint8_t blank = ' ';

uint8_t* memory()
{
    if (!st.memory) st.memory = video_memory();
    return st.memory;
}

int width() { return st.right - st.left + 1; }
int height() { return st.bottom - st.top + 1; }

uint8_t* cell(int screen_column, int screen_row)
{
    return memory() + (screen_row * video_columns + screen_column) * 2;
}

bool on_screen(int screen_column, int screen_row)
{
    return screen_column >= 0 && screen_column < video_columns && screen_row >= 0 &&
           screen_row < video_rows;
}

void clamp_cursor()
{
    st.column = std::clamp(st.column, 0, width() - 1);
    st.row = std::clamp(st.row, 0, height() - 1);
}

void move_hardware_cursor()
{
    if (st.cursor_visible) bios_set_cursor(st.top + st.row, st.left + st.column);
}

// While the cursor is visible the BIOS position is the true one.
void follow_hardware_cursor()
{
    if (st.cursor_visible) {
        int row = 0, column = 0;
        bios_get_cursor(&row, &column);
        st.column = column - st.left;
        st.row = row - st.top;
    }
    clamp_cursor();
}

// count cells from p on: ch in the attribute's colour.
void fill_cells(uint8_t* p, size_t count, uint8_t ch, uint8_t attribute)
{
    for (size_t c = 0; c < count; ++c) {
        p[2 * c] = ch;
        p[2 * c + 1] = attribute;
    }
}

void fill_row(int screen_row, int first_column, int last_column)
{
    if (last_column >= first_column)
        fill_cells(cell(first_column, screen_row), size_t(last_column - first_column + 1), blank, st.attribute);
}

// A full-width window that scrolls keeps its rows as a ring while text is
// written into it, turned a row at each line instead of moving the whole
// window, and they are put in order before anything else reads or changes
// the screen (the video memory's other readers ask for it through the
// video layer).
bool window_rings() { return width() == video_columns && st.scroll && height() > 1; }

// The first cell of a row of the window, relative to the window.
inline uint8_t* window_row(int row)
{
    int turned = row + st.turn;  // less than twice the height
    if (turned >= height()) turned -= height();
    return cell(st.left, st.top + turned);
}

void rows_in_order()
{
    video_defer_order(nullptr);
    if (st.turn == 0) return;
    // The rows that went round the ring's top come last.
    const int rows = height();
    const size_t row_bytes = size_t(video_columns) * 2;
    const size_t top_bytes = size_t(st.turn) * row_bytes;
    uint8_t* first = cell(0, st.top);
    uint8_t held[video_rows * video_columns * 2];
    std::memcpy(held, first, top_bytes);
    std::memmove(first, first + top_bytes, size_t(rows - st.turn) * row_bytes);
    std::memcpy(first + size_t(rows - st.turn) * row_bytes, held, top_bytes);
    st.turn = 0;
}

void scroll_window_up()
{
    const size_t bytes = static_cast<size_t>(width()) * 2;
    if (width() == video_columns) {
        // Rows of a full-width window lie one after another: one move.
        std::memmove(cell(0, st.top), cell(0, st.top + 1), bytes * size_t(st.bottom - st.top));
    } else {
        for (int r = st.top + 1; r <= st.bottom; ++r)
            std::memmove(cell(st.left, r - 1), cell(st.left, r), bytes);
    }
    fill_row(st.bottom, st.left, st.right);
}

void next_line()
{
    if (st.row >= height() - 1) {
        st.row = height() - 1;
        if (st.scroll) scroll_window_up();
    } else {
        ++st.row;
    }
}

// The characters that move the cursor or ring instead of being drawn: 13,
// 10, 8 and 7, as bits of one mask.
constexpr uint32_t control_mask = (1u << 13) | (1u << 10) | (1u << 8) | (1u << 7);
bool is_control(uint8_t ch) { return ch < 14 && ((control_mask >> ch) & 1) != 0; }

// The plain characters at the start of text (at most room of them) into the
// cells from p on, in the attribute's colour; returns how many.
// Where SSE2 is at hand, blocks of 16 without a control character are
// found and interleaved with the attribute 16 at a time.
size_t put_run(uint8_t* p, const uint8_t* text, size_t room, uint8_t attribute)
{
    size_t n = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi8(static_cast<char>(attribute));
    const __m128i highest_control = _mm_set1_epi8(13);
    for (; n + 16 <= room; n += 16) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + n));
        // A byte of 13 or less (where the control characters lie) ends the blocks.
        const __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(chars, highest_control), highest_control);
        if (_mm_movemask_epi8(low) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * n), _mm_unpacklo_epi8(chars, colour));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * n + 16), _mm_unpackhi_epi8(chars, colour));
    }
#endif
    for (; n < room && !is_control(text[n]); ++n) {
        p[2 * n] = text[n];
        p[2 * n + 1] = attribute;
    }
    return n;
}

// One character at the stored cursor, without touching the hardware cursor.
void put_one(uint8_t ch)
{
    switch (ch) {
    case 13:
        st.column = 0;
        return;
    case 10:
        next_line();
        return;
    case 8:
        if (st.column > 0) --st.column;
        return;
    case 7:
        bios_bell();
        return;
    default:
        break;
    }
    uint8_t* p = cell(st.left + st.column, st.top + st.row);
    p[0] = ch;
    p[1] = st.attribute;
    if (++st.column >= width()) {
        st.column = 0;
        next_line();
    }
}

// A cell drawn at a window position, cursor untouched; off-screen cells are skipped.
void draw_at(int screen_column, int screen_row, uint8_t ch, uint8_t attribute)
{
    if (!on_screen(screen_column, screen_row)) return;
    uint8_t* p = cell(screen_column, screen_row);
    p[0] = ch;
    p[1] = attribute;
}

}  // namespace

void screen_init()
{
    rows_in_order();
    int mode = video_mode() & 0x7F;
    bool clear = false;
    if (mode == 2 || mode == 3 || mode == 7) {
        clear = true;
    } else if (mode == 0x21) {
        video_set_mode(7);
    } else {
        video_set_mode(3);
    }
    st.page = video_active_page();
    st.memory = video_memory();
    // No multitasker is detected on this host, so no shadow video buffer is asked for.
    st.left = 0;
    st.top = 0;
    st.right = video_columns - 1;
    st.bottom = video_rows - 1;
    st.column = 0;
    st.row = 0;
    st.attribute = 7;
    st.scroll = true;
    st.turn = 0;
    if (clear) screen_clear();
    st.cursor_visible = false;
    screen_cursor(true);
}

void screen_window(int left, int top, int right, int bottom)
{
    rows_in_order();
    follow_hardware_cursor();
    // Keep the window on the screen and at least one cell in size.
    st.left = std::clamp(left, 1, video_columns) - 1;
    st.top = std::clamp(top, 1, video_rows) - 1;
    st.right = std::clamp(right, st.left + 1, video_columns) - 1;
    st.bottom = std::clamp(bottom, st.top + 1, video_rows) - 1;
    clamp_cursor();
    move_hardware_cursor();
}

void screen_gotoxy(int column, int row)
{
    st.column = column - 1;
    st.row = row - 1;
    clamp_cursor();
    move_hardware_cursor();
}

void screen_set_attrib(uint8_t attribute) { st.attribute = attribute; }

void screen_set_scroll(bool enabled)
{
    if (enabled != st.scroll) rows_in_order();
    st.scroll = enabled;
}

void screen_cursor(bool visible)
{
    if (st.cursor_visible == visible) return;
    st.cursor_visible = visible;
    uint16_t shape = bios_get_cursor_shape();
    uint16_t start = (shape >> 8) & 0x1F;
    if (!visible) start |= 0x20;
    bios_set_cursor_shape(static_cast<uint16_t>((start << 8) | (shape & 0xFF)));
    if (visible)
        move_hardware_cursor();
    else
        bios_set_cursor(25, 80);
}

void screen_get_text_info(ScreenTextInfo* info)
{
    if (!info) return;
    follow_hardware_cursor();
    info->window_left = static_cast<uint8_t>(st.left + 1);
    info->window_top = static_cast<uint8_t>(st.top + 1);
    info->window_right = static_cast<uint8_t>(st.right + 1);
    info->window_bottom = static_cast<uint8_t>(st.bottom + 1);
    info->attribute = st.attribute;
    info->cursor_column = static_cast<uint8_t>(st.column + 1);
    info->cursor_row = static_cast<uint8_t>(st.row + 1);
}

void screen_putch(char ch)
{
    rows_in_order();
    follow_hardware_cursor();
    put_one(static_cast<uint8_t>(ch));
    move_hardware_cursor();
}

void screen_puts(const char* text)
{
    if (text) screen_write(text, std::strlen(text));
}

void screen_write(const char* bytes, size_t length)
{
    if (!bytes) return;
    follow_hardware_cursor();
    // Plain text that ends inside the cursor's row (a run between colour
    // changes, most often) goes straight in.
    size_t k = 0;
    if (length < size_t(width() - st.column)) {
        k = put_run(window_row(st.row) + 2 * st.column, reinterpret_cast<const uint8_t*>(bytes), length,
                    st.attribute);
        st.column += int(k);
        if (k == length) {
            move_hardware_cursor();
            return;
        }
    }
    const bool ring = window_rings();
    const int rows = height();
    // The turn is kept here while the text goes in: the cells' stores could
    // otherwise be any of the state's bytes to the compiler.
    int turn = st.turn;
    auto row_start = [&](int row) {
        const int turned = row + turn;
        return cell(st.left, st.top + (turned >= rows ? turned - rows : turned));
    };
    auto new_line = [&] {
        if (!ring || st.row < rows - 1) {
            next_line();
            return;
        }
        turn = turn + 1 == rows ? 0 : turn + 1;
        fill_cells(row_start(rows - 1), video_columns, blank, st.attribute);
    };
    while (k < length) {
        const uint8_t ch = uint8_t(bytes[k]);
        if (is_control(ch)) {
            if (ch == 10)
                new_line();
            else
                put_one(ch);  // carriage return, backspace and bell move no row
            ++k;
            continue;
        }
        // A run of plain characters goes into the row in one pass.
        const size_t room = std::min(size_t(width() - st.column), length - k);
        const size_t n = put_run(row_start(st.row) + 2 * st.column,
                                 reinterpret_cast<const uint8_t*>(bytes + k), room, st.attribute);
        k += n;
        st.column += int(n);
        if (st.column >= width()) {
            st.column = 0;
            new_line();
        }
    }
    st.turn = turn;
    if (turn != 0) video_defer_order(rows_in_order);
    move_hardware_cursor();
}

int screen_printf(const char* format, ...)
{
    char buffer[81];
    va_list args;
    va_start(args, format);
    int count = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    screen_puts(buffer);
    return count;
}

void screen_clear()
{
    rows_in_order();
    for (int r = st.top; r <= st.bottom; ++r) fill_row(r, st.left, st.right);
    st.column = 0;
    st.row = 0;
    move_hardware_cursor();
}

void screen_clear_eol()
{
    rows_in_order();
    follow_hardware_cursor();
    fill_row(st.top + st.row, st.left + st.column, st.right);
}

void screen_scroll_up()
{
    rows_in_order();
    scroll_window_up();
}

int screen_get_text(int left, int top, int right, int bottom, uint8_t* buffer)
{
    if (!buffer) return 1;
    rows_in_order();
    uint8_t* out = buffer;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c, out += 2) {
            int sc = st.left + c - 1, sr = st.top + r - 1;
            if (on_screen(sc, sr)) {
                std::memcpy(out, cell(sc, sr), 2);
            } else {
                out[0] = blank;
                out[1] = 7;
            }
        }
    }
    return 1;
}

int screen_put_text(int left, int top, int right, int bottom, const uint8_t* buffer)
{
    if (!buffer) return 1;
    rows_in_order();
    const uint8_t* in = buffer;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c, in += 2) {
            int sc = st.left + c - 1, sr = st.top + r - 1;
            if (on_screen(sc, sr)) std::memcpy(cell(sc, sr), in, 2);
        }
    }
    return 1;
}

int screen_move_text(int left, int top, int right, int bottom, int dest_column, int dest_row)
{
    auto column_ok = [](int c) { return c >= 1 && c <= width(); };
    auto row_ok = [](int r) { return r >= 1 && r <= height(); };
    if (!column_ok(left) || !column_ok(right) || !column_ok(dest_column) || !row_ok(top) ||
        !row_ok(bottom) || !row_ok(dest_row) || right < left || bottom < top)
        return 0;
    const int w = right - left + 1, h = bottom - top + 1;
    auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(2 * w * h)));
    if (!buffer) return 0;
    screen_get_text(left, top, right, bottom, buffer);
    screen_put_text(dest_column, dest_row, dest_column + w - 1, dest_row + h - 1, buffer);
    std::free(buffer);
    return 1;
}

uint8_t* screen_create_window(int left, int top, int right, int bottom, uint8_t frame_attribute,
                              const char* title, uint8_t title_attribute)
{
    if (right <= left || bottom <= top) return nullptr;
    rows_in_order();
    const int w = right - left + 1, h = bottom - top + 1;
    auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(2 * w * h)));
    if (!buffer) return nullptr;
    screen_get_text(left, top, right, bottom, buffer);

    // The frame is drawn straight into the cells, so a box that reaches the
    // window's bottom right corner never scrolls it.
    const int x0 = st.left + left - 1, x1 = st.left + right - 1;
    const int y0 = st.top + top - 1, y1 = st.top + bottom - 1;
    const int inner = w - 2;
    if (!title) title = "";
    // A title wider than the frame is cut to fit between the corners.
    const int length = static_cast<int>(strnlen(title, static_cast<size_t>(inner)));
    const int before = (inner - length) / 2;
    const int after = inner - length - before;

    int x = x0;
    draw_at(x++, y0, 0xD6, frame_attribute);
    for (int i = 0; i < before; ++i) draw_at(x++, y0, 0xC4, frame_attribute);
    for (int i = 0; i < length; ++i)
        draw_at(x++, y0, static_cast<uint8_t>(title[i]), title_attribute);
    for (int i = 0; i < after; ++i) draw_at(x++, y0, 0xC4, frame_attribute);
    draw_at(x, y0, 0xB7, frame_attribute);

    for (int y = y0 + 1; y < y1; ++y) {
        draw_at(x0, y, 0xBA, frame_attribute);
        for (int c = x0 + 1; c < x1; ++c) draw_at(c, y, blank, frame_attribute);
        draw_at(x1, y, 0xBA, frame_attribute);
    }

    draw_at(x0, y1, 0xD3, frame_attribute);
    for (int c = x0 + 1; c < x1; ++c) draw_at(c, y1, 0xC4, frame_attribute);
    draw_at(x1, y1, 0xBD, frame_attribute);
    // Text that the caller then writes into the box shows in the frame's colour.
    st.attribute = frame_attribute;
    return buffer;
}

void screen_delete_window(int left, int top, int right, int bottom, uint8_t* buffer)
{
    if (!buffer) return;
    screen_put_text(left, top, right, bottom, buffer);
    std::free(buffer);
}

}  // namespace vesk
