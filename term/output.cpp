// Text output to both sides: the caller's terminal through the serial layer
// and the sysop's local screen. Formatted text carries colour descriptions
// between two colour-code characters and raw attributes after the
// attribute-code character; colour, clearing, cursor and repetition become
// ANSI or AVATAR sequences as the caller's terminal understands them.
#include "term/output.h"

#include "door/init.h"
#include "door/runtime.h"
#include "platform/host/ascii_text.h"
#include "platform/host/avatar.h"
#include "platform/host/clock.h"
#include "platform/pc/video.h"
#include "screen/screen.h"
#include "serial/serial.h"
#include "session/kernel.h"
#include "term/colour.h"
#include "term/format.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace vesk {

namespace {

constexpr int printf_buffer_size = 512;
char* printf_buffer = nullptr;

// The line takes at most 65535 bytes a call: a longer text goes in pieces.
void send_in_pieces(const void* bytes, size_t length)
{
    const auto* data = static_cast<const uint8_t*>(bytes);
    for (size_t sent = 0; sent < length; sent += 0xFFFF)
        serial_send_buffer(data + sent, static_cast<uint16_t>(std::min<size_t>(0xFFFF, length - sent)));
}

// The caller's bytes of one output operation. While an operation gathers,
// its pieces (text runs, colour changes, clearing commands) collect here and
// reach the line in one write when it ends; an operation of more than the
// room here goes in blocks of it, in order.
struct Outgoing {
    static constexpr size_t room = 16 * 1024;
    char bytes[room];
    size_t length = 0;
    int depth = 0;  // gathering operations under way

    void flush()
    {
        send_in_pieces(bytes, length);
        length = 0;
    }
    void add(const char* piece, size_t n)
    {
        if (n > room - length) flush();
        if (n > room) {
            send_in_pieces(piece, n);
            return;
        }
        std::memcpy(bytes + length, piece, n);
        length += n;
    }
};
Outgoing outgoing;

// Bytes for the caller only; a local session sends nothing.
void send_remote(const void* bytes, size_t length)
{
    if (door.baud_rate == 0 || length == 0) return;
    if (outgoing.depth > 0)
        outgoing.add(static_cast<const char*>(bytes), length);
    else
        send_in_pieces(bytes, length);
}

// Gathers the caller's bytes from construction to destruction and sends
// them in one write. Nested gatherers join the outermost one.
class Gathering {
public:
    Gathering() { ++outgoing.depth; }
    ~Gathering()
    {
        if (--outgoing.depth == 0) outgoing.flush();
    }
    Gathering(const Gathering&) = delete;
    Gathering& operator=(const Gathering&) = delete;
};

// Text for both sides without a kernel run: the caller's copy first, then the
// local screen when asked.
void write_both(const char* bytes, size_t length, bool local_echo)
{
    send_remote(bytes, length);
    if (local_echo) screen_write(bytes, length);
}

bool has_avatar() { return door.user_avatar != 0; }
bool has_ansi() { return door.user_ansi != 0; }

// An ANSI "ESC [ p;p;p m" sequence under construction: at most five
// parameters of at most two digits (every one a colour change uses).
struct AnsiSequence {
    char text[16];
    uint8_t length = 2;
    bool any = false;

    AnsiSequence()
    {
        text[0] = char(ascii_escape);
        text[1] = '[';
    }
    void add(int parameter)
    {
        if (any) text[length++] = ';';
        if (parameter >= 10) text[length++] = char('0' + parameter / 10);
        text[length++] = char('0' + parameter % 10);
        any = true;
    }
};

// The sequence from one attribute to another (and none when nothing
// changes), as the ANSI rules below make it.
AnsiSequence ansi_change(int current, uint8_t a, bool full_codes)
{
    bool complete = current == -1 || full_codes;
    // ANSI switches blinking and brightness off only by a reset.
    if (!complete && (((current & 0x80) && !(a & 0x80)) || ((current & 0x08) && !(a & 0x08)))) {
        current = -1;
        complete = true;
    }
    AnsiSequence seq;
    if (complete) {
        seq.add(0);
        if (a & 0x80) seq.add(5);
        if (a & 0x08) seq.add(1);
    } else {
        if ((current ^ a) & 0x80) seq.add(5);
        if ((current ^ a) & 0x08) seq.add(1);
    }
    const bool all = current == -1 || full_codes;
    if (all || ((current ^ a) & 0x07)) seq.add(30 + ansi_pc_colour[a & 0x07]);
    if (all || ((current ^ a) & 0x70)) seq.add(40 + ansi_pc_colour[(a >> 4) & 0x07]);
    if (seq.any) seq.text[seq.length++] = 'm';
    return seq;
}

// Changes made before, by the attributes from and to and the full-codes
// setting: a door's text changes between the same few colours again and
// again.
struct AnsiChanges {
    struct Entry {
        uint32_t key = 0;  // 0: empty
        AnsiSequence seq;
    };
    Entry entry[64];
};
AnsiChanges ansi_changes;

void set_attrib_ansi(uint8_t a)
{
    const int current = door.current_attribute;
    const bool full_codes = door.full_colour_codes != 0;
    if (current >= -1 && current <= 0xFF) {
        const uint32_t key = uint32_t(current + 1) << 10 | uint32_t(a) << 2 | (full_codes ? 2u : 0u) | 1u;
        auto& e = ansi_changes.entry[(uint32_t(current) * 7 + a) % 64];
        if (e.key != key) {
            e.seq = ansi_change(current, a, full_codes);
            e.key = key;
        }
        if (e.seq.any) send_remote(e.seq.text, e.seq.length);
    } else {
        const AnsiSequence seq = ansi_change(current, a, full_codes);
        if (seq.any) send_remote(seq.text, seq.length);
    }
    door.current_attribute = a;
    screen_set_attrib(a);
}

}  // namespace

void door_disp(const char* bytes, uint16_t length, uint8_t local_echo)
{
    door_ensure_started();
    door_kernel();
    if (bytes) write_both(bytes, length, local_echo != 0);
}

void door_disp_str(const char* text)
{
    door_ensure_started();
    door_kernel();
    if (!text) return;
    // The whole text, however long: the caller's copy goes in pieces.
    write_both(text, std::strlen(text), false);
    screen_puts(text);
}

void door_send_remote_char(char ch)
{
    door_ensure_started();
    if (door.baud_rate != 0) serial_send_char(static_cast<uint8_t>(ch));
    uint32_t now = clock_ticks();
    if (now >= door.kernel_last_tick + 4 || now < door.kernel_last_tick) door_kernel();
}

void door_putch(char ch)
{
    door_ensure_started();
    screen_putch(ch);
    door_send_remote_char(ch);
}

void door_printf(const char* format, ...)
{
    door_ensure_started();
    if (!format) return;  // no text
    if (!printf_buffer) {
        printf_buffer = new (std::nothrow) char[printf_buffer_size];
        if (!printf_buffer) return;
    }
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int n = format_text(printf_buffer, printf_buffer_size, format, args);
    va_end(args);
    // A longer text is formatted again into a buffer of its own size.
    std::string long_text;
    const char* text = printf_buffer;
    if (n < 0) {
        printf_buffer[0] = '\0';
    } else if (n >= printf_buffer_size) {
        long_text.resize(static_cast<size_t>(n) + 1);
        format_text(long_text.data(), long_text.size(), format, again);
        text = long_text.c_str();
    }
    va_end(again);

    const char colour_code = door.colour_code_char;
    const char attrib_code = door.attrib_code_char;
    if (colour_code == 0 && attrib_code == 0) {
        door_disp_str(text);
        return;
    }

    // One kernel run for the whole text, then its runs and colour changes
    // gathered into one write.
    door_kernel();
    Gathering gathering;
    const char codes[3] = {colour_code ? colour_code : attrib_code, attrib_code, '\0'};
    const char* run = text;
    size_t run_length = 0;
    auto flush = [&] {
        if (run_length != 0) write_both(run, run_length, true);
        run_length = 0;
    };
    const char* p = text;
    while (*p) {
        if (colour_code != 0 && *p == colour_code) {
            flush();
            if (!*++p) break;
            const ColourReading colour = door_read_colour(p, colour_code);
            door_set_attrib(colour.attribute);
            p = colour.end;
            if (!*p) break;
            if (!*++p) break;
            run = p;
        } else if (attrib_code != 0 && *p == attrib_code) {
            flush();
            if (!*++p) break;
            // 0xFF leaves the colour as it is; every other byte is an attribute.
            uint8_t raw = static_cast<uint8_t>(*p);
            door_set_attrib(raw == 0xFF ? -1 : raw);
            if (!*++p) break;
            run = p;
        } else {
            // The plain characters up to the next code character join the run.
            const size_t plain = std::strcspn(p, codes);
            run_length += plain;
            p += plain;
        }
    }
    flush();
}

void door_set_attrib(int16_t attribute)
{
    door_ensure_started();
    if (attribute == -1) return;
    const uint8_t a = static_cast<uint8_t>(attribute);
    if (has_avatar()) {
        if (a == door.current_attribute && !door.full_colour_codes) return;
        door.current_attribute = a;
        screen_set_attrib(a);
        const uint8_t command[3] = {avatar_lead, avatar_colour, a};
        send_remote(command, sizeof command);
    } else if (has_ansi()) {
        set_attrib_ansi(a);
    } else {
        door.last_error = error_no_ansi_or_avatar;
    }
}

void door_clr_scr()
{
    door_ensure_started();
    const bool genuine_options = door.user_record_loaded || door.info_type == info_custom;
    const bool wants_clearing = door.user_attribute & user_attribute_clear_screen;
    if (!door.always_clear && !wants_clearing && genuine_options) return;
    Gathering gathering;
    if (door.user_rip) {
        send_remote("!|*", 3);
        if (!door.rip_skip_text_window) send_remote("!|w0000270M12", 13);
    }
    send_remote(&ascii_form_feed, 1);
    screen_clear();
    const int16_t remembered = door.current_attribute;
    door.current_attribute = -1;
    door_set_attrib(remembered);
}

void door_clr_eol()
{
    door_ensure_started();
    ScreenTextInfo info;
    screen_get_text_info(&info);
    const int x = info.cursor_column;
    if (has_avatar() || has_ansi()) {
        // Blanks from the cursor to the window's right edge; the cursor stays.
        screen_clear_eol();
        if (has_avatar()) {
            const uint8_t command[2] = {avatar_lead, avatar_clear_eol};
            send_remote(command, sizeof command);
        } else {
            send_remote("\x1b[K", 3);
        }
    } else {
        char line[160];
        const int n = x < 80 ? 80 - x : 0;
        std::memset(line, ' ', static_cast<size_t>(n));
        std::memset(line + n, '\b', static_cast<size_t>(n));
        door_disp(line, static_cast<uint16_t>(2 * n), 1);
    }
}

void door_set_cursor(int16_t row, int16_t column)
{
    door_ensure_started();
    if (row < 1 || column < 1) {
        door.last_error = error_bad_parameter;
        return;
    }
    if (has_avatar()) {
        screen_gotoxy(column, row);
        const uint8_t command[4] = {avatar_lead, avatar_position, static_cast<uint8_t>(row),
                                    static_cast<uint8_t>(column)};
        send_remote(command, sizeof command);
    } else if (has_ansi()) {
        char command[24];
        int n = std::snprintf(command, sizeof command, "\x1b[%d;%dH", row, column);
        send_remote(command, static_cast<size_t>(n));
        screen_gotoxy(column, row);
    } else {
        door.last_error = error_no_ansi_or_avatar;
    }
}

void door_repeat(char ch, uint8_t count)
{
    door_ensure_started();
    if (count == 0) return;
    char copies[256];
    std::memset(copies, ch, count);
    copies[count] = '\0';
    screen_puts(copies);
    if (has_avatar()) {
        const uint8_t command[3] = {avatar_repeat, static_cast<uint8_t>(ch), count};
        send_remote(command, sizeof command);
    } else {
        send_remote(copies, count);
    }
}

}  // namespace vesk
