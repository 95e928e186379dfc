// The local emulation of the caller's terminal. One record holds the
// parser's state; emulate_byte hands each byte to the function of the
// current state. ANSI control sequences and AVATAR commands are found in
// tables; the display-file codes write the caller's and the system's facts
// to both sides. Plain text is drawn in runs and the bytes for the caller
// are sent in blocks, so a line costs one write and not one per byte.
#include "term/emulation.h"

#include "door/control.h"
#include "door/exit.h"
#include "door/init.h"
#include "door/runtime.h"
#include "platform/host/ascii_text.h"
#include "platform/host/avatar.h"
#include "platform/pc/video.h"
#include "screen/screen.h"
#include "term/colour.h"
#include "term/input.h"
#include "term/output.h"
#include "term/words.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vesk {

namespace {

enum class EmuState : uint8_t {
    text,               // plain text
    escape,             // after ESC
    control_sequence,   // after ESC [
    avatar_command,     // after Ctrl-V
    avatar_parameters,  // the parameter bytes of an AVATAR command
    repeat_character,   // after Ctrl-Y
    repeat_count,
    pattern_length,     // after Ctrl-V Ctrl-Y
    pattern_bytes,
    pattern_count,
    caller_info,        // after Ctrl-F
    system_info,        // after Ctrl-K
};

constexpr int max_parameters = 10;
constexpr int max_digits = 3;
constexpr int16_t parameter_empty = -1;
constexpr int16_t parameter_query9 = -2;  // "?9"
constexpr int max_pattern = 127;

// The display-file codes among the bytes of plain text.
constexpr uint8_t code_wait_for_enter = 0x01;  // Ctrl-A
constexpr uint8_t code_caller_info = 0x06;     // Ctrl-F, then a selector
constexpr uint8_t code_system_info = 0x0B;     // Ctrl-K, then a selector

struct Emulator {
    EmuState state = EmuState::text;
    // ANSI control sequence.
    char digits[max_digits + 1] = {};
    uint8_t digit_count = 0;
    int16_t parameters[max_parameters] = {};
    uint8_t parameter_count = 0;
    // AVATAR command and its parameter bytes.
    uint8_t command = 0;
    uint8_t arguments[avatar_most_parameters] = {};
    uint8_t arguments_needed = 0;
    uint8_t arguments_had = 0;
    uint8_t repeat_character = 0;
    char pattern[max_pattern + 1] = {};
    uint8_t pattern_length = 0;
    uint8_t pattern_had = 0;
    bool insert_mode = false;
    uint8_t form_feed_colour = 7;
    // The cursor saved by ESC [ s.
    uint8_t saved_column = 1;
    uint8_t saved_row = 1;
};

Emulator emu;

void default_wait_for_enter() { door_get_answer("\n\r"); }
void default_end_door() { door_exit(2, 1); }
constexpr EmulationHooks default_hooks{default_wait_for_enter, default_end_door};
EmulationHooks hooks = default_hooks;

// What one call gathers: the bytes for the caller not sent yet.
struct Pending {
    char remote[1024];
    size_t remote_length = 0;
};

Pending out;

// Sends what is gathered: when the buffer is full, at the end of every call,
// and before anything that writes to both sides or waits, so what came
// earlier goes first.
void flush_remote()
{
    if (out.remote_length == 0) return;
    door_disp(out.remote, static_cast<uint16_t>(out.remote_length), 0);
    out.remote_length = 0;
}

ScreenTextInfo here()
{
    ScreenTextInfo info;
    screen_get_text_info(&info);
    return info;
}
int width_of(const ScreenTextInfo& i) { return i.window_right - i.window_left + 1; }
int height_of(const ScreenTextInfo& i) { return i.window_bottom - i.window_top + 1; }

void set_colour(uint8_t attribute)
{
    door.current_attribute = attribute;
    screen_set_attrib(attribute);
}

bool codes_on() { return door.display_codes_off == 0; }

// A character drawn at the cursor; in insert mode the rest of the row moves
// right first. Carriage return, line feed, backspace and bell move or ring
// and insert nothing.
void draw(uint8_t ch)
{
    if (emu.insert_mode && ch != 13 && ch != 10 && ch != 8 && ch != 7) {
        const ScreenTextInfo i = here();
        const int w = width_of(i);
        if (i.cursor_column < w)
            screen_move_text(i.cursor_column, i.cursor_row, w - 1, i.cursor_row,
                             i.cursor_column + 1, i.cursor_row);
    }
    screen_putch(static_cast<char>(ch));
}

// Blank cells from (left, row) to (right, row) in the current colour.
void blank_row_part(int left, int right, int row) { door_fill_area(left, row, right, row, ' '); }

// ---------------------------------------------------------------- ANSI

void store_parameter()
{
    int16_t value;
    if (emu.digit_count == 0) {
        value = parameter_empty;
    } else if (emu.digit_count == 2 && emu.digits[0] == '?' && emu.digits[1] == '9') {
        value = parameter_query9;
    } else {
        value = 0;  // digits after a '?' count from a '?' as zero
        for (int i = 0; i < emu.digit_count && emu.digits[i] >= '0' && emu.digits[i] <= '9'; ++i)
            value = static_cast<int16_t>(value * 10 + (emu.digits[i] - '0'));
    }
    emu.parameters[emu.parameter_count++] = value;
    emu.digit_count = 0;
}

int16_t p1() { return emu.parameter_count > 0 ? emu.parameters[0] : 0; }
int16_t p2() { return emu.parameter_count > 1 ? emu.parameters[1] : 0; }

// A count of 0 (or an empty one) moves one place, as on the caller's terminal.
int move_count()
{
    const int n = emu.parameter_count == 0 ? 1 : p1();
    return n < 1 ? 1 : n;
}

void move_cursor(int d_column, int d_row)
{
    const ScreenTextInfo i = here();
    screen_gotoxy(std::clamp(i.cursor_column + d_column, 1, 80),
                  std::clamp(i.cursor_row + d_row, 1, 25));
}

void csi_up() { move_cursor(0, -move_count()); }
void csi_down() { move_cursor(0, move_count()); }
void csi_right() { move_cursor(move_count(), 0); }
void csi_left() { move_cursor(-move_count(), 0); }

// A row or column of 0 means 1 (screen_gotoxy keeps it at least 1).
void csi_position()
{
    if (emu.parameter_count == 0) {
        screen_gotoxy(1, 1);
    } else if (emu.parameter_count == 1) {
        if (p1() >= 0)
            screen_gotoxy(1, p1());
        else
            screen_gotoxy(1, here().cursor_row);
    } else {
        const int row = p1() == parameter_empty ? 1 : p1();
        screen_gotoxy(p2(), row);
    }
}

// 0 (or none): cursor to the end of the screen; 1: start to the cursor;
// 2: the whole screen, cursor home.
void csi_erase_screen()
{
    const int mode = emu.parameter_count == 0 ? 0 : p1();
    const ScreenTextInfo i = here();
    const int w = width_of(i), h = height_of(i);
    if (mode == 0) {
        screen_clear_eol();
        if (i.cursor_row < h) door_fill_area(1, i.cursor_row + 1, w, h, ' ');
    } else if (mode == 1) {
        if (i.cursor_row > 1) door_fill_area(1, 1, w, i.cursor_row - 1, ' ');
        blank_row_part(1, i.cursor_column, i.cursor_row);
    } else if (mode == 2) {
        screen_clear();
    }
}

// 0 (or none): cursor to the end of the line; 1: start to the cursor;
// 2: the whole line. The cursor stays.
void csi_erase_line()
{
    const int mode = emu.parameter_count == 0 ? 0 : p1();
    const ScreenTextInfo i = here();
    if (mode == 0)
        screen_clear_eol();
    else if (mode == 1)
        blank_row_part(1, i.cursor_column, i.cursor_row);
    else if (mode == 2)
        blank_row_part(1, width_of(i), i.cursor_row);
}

uint8_t apply_sgr(uint8_t a, int16_t p)
{
    switch (p) {
    case 0: return 7;
    case 1: return a | 0x08;
    case 2: return a & ~0x08;
    case 4: return (a & 0xF8) | 1;
    case 5: return a | 0x80;
    case 7: return static_cast<uint8_t>((a << 4) | (a >> 4));
    case 8: return (a & 0xF8) | ((a >> 4) & 0x07);
    default: break;
    }
    if (p >= 30 && p <= 37) return (a & 0xF8) | ansi_pc_colour[p - 30];
    if (p >= 40 && p <= 47) return (a & 0x8F) | (ansi_pc_colour[p - 40] << 4);
    return a;
}

void csi_colour()
{
    if (emu.parameter_count == 0) {
        set_colour(7);
        return;
    }
    uint8_t a = here().attribute;
    for (int k = 0; k < emu.parameter_count; ++k) {
        const uint8_t next = apply_sgr(a, emu.parameters[k]);
        if (next != a || emu.parameters[k] == 0) set_colour(next);
        a = next;
    }
}

void csi_save()
{
    const ScreenTextInfo i = here();
    emu.saved_column = i.cursor_column;
    emu.saved_row = i.cursor_row;
}

void csi_restore() { screen_gotoxy(emu.saved_column, emu.saved_row); }

void csi_mode_set()
{
    if (p1() == parameter_query9) screen_gotoxy(1, 1);
}

struct CsiCommand {
    char final;
    void (*action)();
};

constexpr CsiCommand csi_commands[] = {
    {'A', csi_up},           {'B', csi_down},       {'C', csi_right},  {'D', csi_left},
    {'H', csi_position},     {'f', csi_position},   {'J', csi_erase_screen},
    {'K', csi_erase_line},   {'m', csi_colour},     {'s', csi_save},
    {'u', csi_restore},      {'h', csi_mode_set},
};

void csi_final(uint8_t byte)
{
    emu.state = EmuState::text;
    if (emu.digit_count > 0 && emu.parameter_count < max_parameters) store_parameter();
    for (const CsiCommand& c : csi_commands)
        if (c.final == static_cast<char>(byte)) {
            c.action();
            return;
        }
}

void on_escape(uint8_t byte, bool&)
{
    if (byte == '[') {
        emu.state = EmuState::control_sequence;
        emu.digit_count = 0;
        emu.parameter_count = 0;
        return;
    }
    // Not a control sequence: both bytes show as characters.
    emu.state = EmuState::text;
    screen_putch(ascii_escape);
    screen_putch(static_cast<char>(byte));
}

void on_control_sequence(uint8_t byte, bool&)
{
    if ((byte >= '0' && byte <= '9') || byte == '?') {
        if (emu.digit_count >= max_digits) {
            emu.state = EmuState::text;  // too long: dropped with this byte
            return;
        }
        emu.digits[emu.digit_count++] = static_cast<char>(byte);
    } else if (byte == ';') {
        if (emu.parameter_count >= max_parameters) {
            emu.state = EmuState::text;
            return;
        }
        store_parameter();
    } else {
        csi_final(byte);
    }
}

// -------------------------------------------------------------- AVATAR

uint8_t arg(int k) { return emu.arguments[k]; }

void av_colour() { set_colour(arg(0)); }
void av_blink() { set_colour(here().attribute | 0x80); }
void av_up()
{
    if (here().cursor_row > 1) move_cursor(0, -1);
}
void av_down()
{
    if (here().cursor_row < 25) move_cursor(0, 1);
}
void av_left()
{
    if (here().cursor_column > 1) move_cursor(-1, 0);
}
void av_right()
{
    if (here().cursor_column < 80) move_cursor(1, 0);
}
void av_clear_eol() { screen_clear_eol(); }
void av_position() { screen_gotoxy(arg(1), arg(0)); }
void av_insert_on() { emu.insert_mode = true; }

// Lines, top, left, bottom, right; up for Ctrl-J, down for Ctrl-K. The area
// is kept inside the window.
void scroll_area(bool up)
{
    const ScreenTextInfo i = here();
    const int w = width_of(i), h = height_of(i);
    const int lines = arg(0);
    const int top = std::clamp<int>(arg(1), 1, h), left = std::clamp<int>(arg(2), 1, w);
    const int bottom = std::clamp<int>(arg(3), 1, h), right = std::clamp<int>(arg(4), 1, w);
    if (bottom < top || right < left) return;
    if (lines == 0 || lines > bottom - top) {
        door_fill_area(left, top, right, bottom, ' ');
    } else if (up) {
        screen_move_text(left, top + lines, right, bottom, left, top);
        door_fill_area(left, bottom - lines + 1, right, bottom, ' ');
    } else {
        screen_move_text(left, top, right, bottom - lines, left, top + lines);
        door_fill_area(left, top, right, top + lines - 1, ' ');
    }
}
void av_scroll_up() { scroll_area(true); }
void av_scroll_down() { scroll_area(false); }

// From the cursor to column X + columns and row Y + rows.
void fill_from_cursor(uint8_t colour, char ch, int rows, int columns)
{
    set_colour(colour & 0x7F);
    const ScreenTextInfo i = here();
    door_fill_area(i.cursor_column, i.cursor_row, i.cursor_column + columns, i.cursor_row + rows,
                   ch);
}
void av_clear_area() { fill_from_cursor(arg(0), ' ', arg(1), arg(2)); }
void av_fill_area() { fill_from_cursor(arg(0), static_cast<char>(arg(1)), arg(2), arg(3)); }

void av_delete_char()
{
    const ScreenTextInfo i = here();
    const int w = width_of(i);
    if (i.cursor_column < w)
        screen_move_text(i.cursor_column + 1, i.cursor_row, w, i.cursor_row, i.cursor_column,
                         i.cursor_row);
    screen_set_scroll(false);
    screen_gotoxy(w, i.cursor_row);
    screen_putch(' ');
    screen_set_scroll(true);
    screen_gotoxy(i.cursor_column, i.cursor_row);
}

void av_ignored() {}

// What each command of the AVATAR table does here.
struct AvatarAction {
    AvatarCode code;
    void (*action)();
};

constexpr AvatarAction avatar_actions[] = {
    {avatar_colour, av_colour},           {avatar_blink, av_blink},
    {avatar_up, av_up},                   {avatar_down, av_down},
    {avatar_left, av_left},               {avatar_right, av_right},
    {avatar_clear_eol, av_clear_eol},     {avatar_position, av_position},
    {avatar_insert_on, av_insert_on},     {avatar_scroll_up, av_scroll_up},
    {avatar_scroll_down, av_scroll_down}, {avatar_clear_area, av_clear_area},
    {avatar_fill_area, av_fill_area},     {avatar_delete_char, av_delete_char},
};

void (*action_of(uint8_t code))()
{
    for (const AvatarAction& a : avatar_actions)
        if (a.code == code) return a.action;
    return av_ignored;
}

// An unknown command is ignored and keeps insert mode.
void run_command()
{
    const AvatarCommand* c = avatar_find_command(emu.command);
    emu.state = EmuState::text;
    if (c && !c->keeps_insert_mode) emu.insert_mode = false;
    action_of(emu.command)();
}

void on_avatar_command(uint8_t byte, bool&)
{
    emu.command = byte;
    if (byte == avatar_pattern) {
        emu.state = EmuState::pattern_length;
        return;
    }
    emu.arguments_needed = avatar_parameter_count(byte);
    emu.arguments_had = 0;
    if (emu.arguments_needed == 0)
        run_command();
    else
        emu.state = EmuState::avatar_parameters;
}

void on_avatar_parameters(uint8_t byte, bool&)
{
    emu.arguments[emu.arguments_had++] = byte;
    if (emu.arguments_had == emu.arguments_needed) run_command();
}

void on_repeat_character(uint8_t byte, bool&)
{
    emu.repeat_character = byte;
    emu.state = EmuState::repeat_count;
}

void on_repeat_count(uint8_t byte, bool&)
{
    emu.state = EmuState::text;
    char copies[255];
    std::memset(copies, emu.repeat_character, byte);
    screen_write(copies, byte);  // a NUL character is drawn too
}

void on_pattern_length(uint8_t byte, bool&)
{
    emu.pattern_length = byte & 0x7F;
    emu.pattern_had = 0;
    // A pattern of no bytes draws nothing, whatever the one before held.
    emu.pattern[0] = '\0';
    emu.state = emu.pattern_length == 0 ? EmuState::pattern_count : EmuState::pattern_bytes;
}

void on_pattern_bytes(uint8_t byte, bool&)
{
    emu.pattern[emu.pattern_had++] = static_cast<char>(byte);
    if (emu.pattern_had == emu.pattern_length) {
        emu.pattern[emu.pattern_had] = '\0';
        emu.state = EmuState::pattern_count;
    }
}

void on_pattern_count(uint8_t byte, bool&)
{
    emu.state = EmuState::text;
    for (int k = 0; k < byte; ++k) screen_puts(emu.pattern);
}

// --------------------------------------------------- display-file codes

// What a code writes goes to the caller only when the emulation passes
// bytes on; a local rendering (a RIP file's companion) writes it locally.
void show_text(const char* text, bool to_caller)
{
    if (to_caller)
        door_disp_str(text);
    else
        screen_puts(text);
}

template <size_t N>
void show_field(const char (&field)[N], bool to_caller)
{
    char text[N];
    std::memcpy(text, field, N);
    text[N - 1] = '\0';
    show_text(text, to_caller);
}

void show_on_off(bool set, bool to_caller) { show_text(set ? "ON" : "OFF", to_caller); }

void show_flag_bits(uint8_t flags, bool to_caller)
{
    char text[9];
    for (int bit = 0; bit < 8; ++bit) text[bit] = (flags >> bit) & 1 ? 'X' : '-';
    text[8] = '\0';
    show_text(text, to_caller);
}

void show_unsigned(uint32_t value, bool to_caller)
{
    char text[16];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
    show_text(text, to_caller);
}
void show_signed(int value, bool to_caller)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    show_text(text, to_caller);
}
void show_pair(uint32_t first, uint32_t second, bool to_caller)
{
    char text[24];
    std::snprintf(text, sizeof text, "%lu:%lu", static_cast<unsigned long>(first), static_cast<unsigned long>(second));
    show_text(text, to_caller);
}

void show_password_mask(bool to_caller)
{
    char text[sizeof door.user_password];
    const size_t n = strnlen(door.user_password, sizeof door.user_password - 1);
    std::memset(text, '*', n);
    text[n] = '\0';
    show_text(text, to_caller);
}

void show_first_name(bool to_caller)
{
    char name[sizeof door.user_name];
    std::memcpy(name, door.user_name, sizeof name);
    name[sizeof name - 1] = '\0';
    char word[sizeof door.user_name];
    show_text(door_first_word(name, word), to_caller);
}

void show_caller_info(uint8_t selector, bool to_caller)
{
    switch (selector) {
    case 'A': show_field(door.user_name, to_caller); break;
    case 'B': show_field(door.user_location, to_caller); break;
    case 'C': show_password_mask(to_caller); break;
    case 'D': show_field(door.user_data_phone, to_caller); break;
    case 'E': show_field(door.user_home_phone, to_caller); break;
    case 'F': show_field(door.user_last_date, to_caller); break;
    case 'G': show_field(door.user_last_time, to_caller); break;
    case 'H': case 'I': case 'J': case 'K': show_flag_bits(door.user_flags[selector - 'H'], to_caller); break;
    case 'L': show_unsigned(door.user_credit, to_caller); break;
    case 'M': show_unsigned(door.user_messages_posted, to_caller); break;
    case 'N': show_unsigned(door.user_last_read, to_caller); break;
    case 'O': show_unsigned(door.user_security, to_caller); break;
    case 'P': show_unsigned(door.user_calls, to_caller); break;
    case 'Q': show_unsigned(door.user_uploads, to_caller); break;
    case 'R': show_unsigned(door.user_upload_kb, to_caller); break;
    case 'S': show_unsigned(door.user_downloads, to_caller); break;
    case 'T': show_unsigned(door.user_download_kb, to_caller); break;
    case 'U': show_signed(door.user_minutes_used, to_caller); break;
    case 'V': show_signed(static_cast<int16_t>(door.user_screen_length), to_caller); break;
    case 'W': show_first_name(to_caller); break;
    case 'X': show_on_off(door.user_ansi != 0, to_caller); break;
    case 'Y': show_on_off(door.user_attribute & user_attribute_page_pausing, to_caller); break;
    case 'Z': show_on_off(door.user_attribute & user_attribute_clear_screen, to_caller); break;
    case '0': show_on_off(door.user_attribute & user_attribute_bit6, to_caller); break;
    case '1': show_on_off(door.user_attribute & user_attribute_bit7, to_caller); break;
    case '2': show_on_off(door.user_attribute2 & user_attribute2_bit0, to_caller); break;
    case '3': show_field(door.user_alias, to_caller); break;
    case '4': show_field(door.user_first_date, to_caller); break;
    case '5': show_field(door.user_birth_date, to_caller); break;
    case '6': show_field(door.user_expiry_date, to_caller); break;
    case '8': show_on_off(door.user_attribute2 & user_attribute2_avatar, to_caller); break;
    case '9':
        show_pair(door.user_uploads, door.user_downloads, to_caller);
        break;
    case ':':
        show_pair(door.user_upload_kb, door.user_download_kb, to_caller);
        break;
    case ';': show_on_off(door.user_attribute2 & user_attribute2_bit2, to_caller); break;
    default: break;
    }
}

void show_system_info(uint8_t selector, bool to_caller)
{
    switch (selector) {
    case 'A': show_unsigned(door.system_calls, to_caller); break;
    case 'B': show_field(door.last_caller, to_caller); break;
    case 'M': show_signed(door.user_minutes_used, to_caller); break;
    case 'N': show_text("00", to_caller); break;
    case 'O': show_signed(door.user_time_left, to_caller); break;
    case 'Q': show_signed(door.user_time_left, to_caller); break;
    case 'R': show_unsigned(door.baud_rate, to_caller); break;
    case 'V': show_field(door.event_start_time, to_caller); break;
    case 'X': hooks.end_door(); break;
    default: break;
    }
}

// The selector after Ctrl-F or Ctrl-K is not passed; what the caller has
// not been sent yet goes before the information. Whether the information
// goes to the caller as well.
bool begin_information(bool& pass)
{
    const bool to_caller = pass;
    pass = false;
    emu.state = EmuState::text;
    flush_remote();
    return to_caller;
}

void on_caller_info(uint8_t byte, bool& pass) { show_caller_info(byte, begin_information(pass)); }
void on_system_info(uint8_t byte, bool& pass) { show_system_info(byte, begin_information(pass)); }

// ------------------------------------------------------------ plain text

void on_text(uint8_t byte, bool& pass)
{
    switch (byte) {
    case code_wait_for_enter:
        if (!codes_on()) break;
        pass = false;
        flush_remote();
        hooks.wait_for_enter();
        return;
    case code_caller_info:
        if (!codes_on()) break;
        pass = false;
        emu.state = EmuState::caller_info;
        return;
    case code_system_info:
        if (!codes_on()) break;
        pass = false;
        emu.state = EmuState::system_info;
        return;
    case ascii_form_feed:
        emu.insert_mode = false;
        set_colour(emu.form_feed_colour);
        screen_clear();
        return;
    case avatar_lead: emu.state = EmuState::avatar_command; return;
    case avatar_repeat:
        emu.insert_mode = false;
        emu.state = EmuState::repeat_character;
        return;
    case ascii_escape: emu.state = EmuState::escape; return;
    default: break;
    }
    draw(byte);
}

using StateFunction = void (*)(uint8_t byte, bool& pass);

// One row per EmuState, in its order.
constexpr StateFunction state_functions[] = {
    on_text,          on_escape,         on_control_sequence, on_avatar_command,
    on_avatar_parameters, on_repeat_character, on_repeat_count, on_pattern_length,
    on_pattern_bytes, on_pattern_count,  on_caller_info,      on_system_info,
};
static_assert(sizeof state_functions / sizeof state_functions[0] ==
              static_cast<size_t>(EmuState::system_info) + 1);

// Bytes that plain text draws as they are: everything but the codes.
constexpr bool is_plain(uint8_t byte)
{
    return byte != 0 && byte != code_wait_for_enter && byte != code_caller_info &&
           byte != code_system_info && byte != ascii_form_feed && byte != avatar_lead &&
           byte != avatar_repeat && byte != ascii_escape;
}
struct PlainTable {
    bool plain[256];
    constexpr PlainTable() : plain()
    {
        for (int b = 0; b < 256; ++b) plain[b] = is_plain(static_cast<uint8_t>(b));
    }
};
constexpr PlainTable plain_table;

void pass_on(const char* bytes, size_t length)
{
    while (length > 0) {
        if (out.remote_length == sizeof out.remote) flush_remote();
        const size_t n = std::min(length, sizeof out.remote - out.remote_length);
        std::memcpy(out.remote + out.remote_length, bytes, n);
        out.remote_length += n;
        bytes += n;
        length -= n;
    }
}

// How many bytes from the start are plain text drawn as a run.
size_t plain_run(const char* bytes, size_t length)
{
    if (emu.state != EmuState::text || emu.insert_mode) return 0;
    size_t n = 0;
    while (n < length && plain_table.plain[static_cast<uint8_t>(bytes[n])]) ++n;
    return n;
}

void emulate_byte(uint8_t byte, bool pass)
{
    state_functions[static_cast<size_t>(emu.state)](byte, pass);
    if (pass) pass_on(reinterpret_cast<const char*>(&byte), 1);
}

}  // namespace

void door_emulation_install_hooks(const EmulationHooks* installed)
{
    hooks = installed ? *installed : default_hooks;
    if (!hooks.wait_for_enter) hooks.wait_for_enter = default_wait_for_enter;
    if (!hooks.end_door) hooks.end_door = default_end_door;
}

void door_emulate_bytes(const char* bytes, size_t length, uint8_t pass)
{
    if (!bytes) return;
    size_t k = 0;
    while (k < length) {
        // Plain text goes to the screen as a run, the rest a byte at a time.
        const size_t run = plain_run(bytes + k, length - k);
        if (run > 0) {
            screen_write(bytes + k, run);
            if (pass) pass_on(bytes + k, run);
            k += run;
        } else {
            emulate_byte(static_cast<uint8_t>(bytes[k++]), pass != 0);
        }
    }
    flush_remote();
}

void door_emulate_text(const char* text, uint8_t pass)
{
    if (!text) return;
    door_emulate_bytes(text, std::strlen(text), pass);
}

void door_disp_emu(const char* text, uint8_t to_caller)
{
    door_ensure_started();
    if (!text) return;
    const size_t length = std::strlen(text);
    if (to_caller && door.display_codes_off) {
        door_disp(text, static_cast<uint16_t>(std::min<size_t>(length, 0xFFFF)), 0);
        door_emulate_bytes(text, length, 0);
    } else {
        door_emulate_bytes(text, length, to_caller ? 1 : 0);
    }
}

void door_emulate(char ch)
{
    door_ensure_started();
    door_emulate_bytes(&ch, 1, 1);
}

void door_fill_area(int left, int top, int right, int bottom, char ch)
{
    const ScreenTextInfo i = here();
    // Cut at the window's edges (column 80, the output window's last row).
    left = std::max(left, 1);
    top = std::max(top, 1);
    right = std::min(right, width_of(i));
    bottom = std::min(bottom, height_of(i));
    if (right < left || bottom < top) return;
    char row[80];
    const size_t n = static_cast<size_t>(right - left + 1);
    std::memset(row, ch, n);
    screen_set_scroll(false);
    for (int r = top; r <= bottom; ++r) {
        screen_gotoxy(left, r);
        screen_write(row, n);  // a NUL character is drawn too
    }
    screen_gotoxy(i.cursor_column, i.cursor_row);
    screen_set_scroll(true);
}

void door_emulation_reset()
{
    const uint8_t column = emu.saved_column, row = emu.saved_row;
    emu = Emulator{};
    emu.saved_column = column;
    emu.saved_row = row;
}

void door_emulation_reset_all()
{
    emu = Emulator{};
    out.remote_length = 0;
    hooks = default_hooks;
}

}  // namespace vesk
