// Display files in the form that suits the caller's terminal. A file is
// read in blocks and handed out in pieces of at most 255 characters, each
// sent to the caller in one write and rendered locally through the
// emulation. A RIP file goes to the caller alone while the local screen
// shows either its companion (the .AVT, .ANS or .ASC of the same name) or a
// box that names it.
#include "term/display_file.h"

#include "door/control.h"
#include "door/init.h"
#include "door/runtime.h"
#include "platform/host/ascii_text.h"
#include "platform/host/clock.h"
#include "platform/host/line_reader.h"
#include "platform/dos/dos_file.h"
#include "screen/screen.h"
#include "serial/serial.h"
#include "session/kernel.h"
#include "term/emulation.h"
#include "term/input.h"
#include "term/output.h"
#include "term/screen_state.h"

#include <algorithm>
#include <cstring>

namespace vesk {

namespace {

constexpr int piece_limit = 255;
constexpr size_t name_limit = 256;
constexpr const char* kind_extension[] = {"", ".ASC", ".ANS", ".AVT", ".RIP"};

// The page prompt's Enter, beside its own yes key.
constexpr char key_enter = 13;

bool local_session() { return door.baud_rate == 0; }

// Throws away what the caller has not received yet.
void discard_outbound()
{
    if (!local_session()) serial_clear_outbound();
}

// A display file read in blocks, handed out in pieces.
struct DisplayStream {
    DosStream* stream = nullptr;
    LineReader lines{read_block, this};

    static size_t read_block(void* source, char* block, size_t size)
    {
        DosStream* stream = static_cast<DisplayStream*>(source)->stream;
        // After a read that stopped at the file's end there is nothing more.
        return stream && !dos_read_at_end(stream) ? dos_fread(block, 1, size, stream) : 0;
    }

    // The next piece: through a line feed, at most 255 bytes. Its length,
    // or -1 at the end of the file. ended tells whether it ends a line.
    int next(char* piece, bool& ended)
    {
        const size_t n = lines.next(piece, piece_limit);
        if (n == 0) return -1;
        piece[n] = '\0';
        const char last = piece[n - 1];
        // A carriage return ends the line unless its line feed comes next.
        ended = last == '\n' || (last == '\r' && lines.peek() != '\n');
        return static_cast<int>(n);
    }

    void close()
    {
        if (stream) dos_fclose(stream);
        stream = nullptr;
    }
};

enum class Mode { plain, rip_box, rip_companion };

// The local box shown while a RIP file is sent.
struct RipBox {
    uint8_t* saved = nullptr;
    int left = 0, right = 0;
    static constexpr int top = 10, bottom = 14, text_row = 12;

    bool open(const char* box_text)
    {
        int length = static_cast<int>(std::strlen(box_text));
        char shown[80];
        if (length > 76) {
            std::memcpy(shown, "...", 3);
            std::memcpy(shown + 3, box_text + length - 73, 73);
            shown[76] = '\0';
            length = 76;
        } else {
            std::memcpy(shown, box_text, static_cast<size_t>(length) + 1);
        }
        const int w = length > 20 ? length + 3 : 23;
        left = 40 - w / 2;
        right = left + w;
        door_save_screen_state();
        screen_cursor(false);
        saved = screen_create_window(left, top, right, bottom, 0x19, door.text_sending_rip, 0x19);
        if (saved) {
            screen_gotoxy(40 - (length - 1) / 2, text_row);
            screen_puts(shown);
        }
        door_restore_screen_state();
        if (!saved) screen_cursor(true);
        return saved != nullptr;
    }

    void close()
    {
        door_save_screen_state();
        screen_delete_window(left, top, right, bottom, saved);
        saved = nullptr;
        door_restore_screen_state();
        screen_cursor(true);
    }
};

// Runs the kernel until the caller has received everything sent, for at
// most the time the bytes need at the line's speed and a minute more.
void wait_until_sent(uint32_t bytes)
{
    if (local_session()) return;
    const uint32_t cps = std::max<uint32_t>(door.baud_rate / 10, 1);
    const int64_t limit = clock_steady_seconds() + bytes / cps + 60;
    while (serial_outbound_pending() && clock_steady_seconds() < limit) {
        door_kernel();
        door_release_slice();
    }
}

// Takes the keys typed so far; true when one of the hotkeys ends the display.
bool hotkey_typed(const char* hotkeys)
{
    for (;;) {
        const char key = static_cast<char>(door_get_key(0));
        if (key == 0) {
            // An extended key (0 and its scan code), or nothing left.
            if (door_get_key(0) == 0) return false;
            continue;
        }
        for (const char* h = hotkeys; *h; ++h)
            if (ascii_lower(*h) == ascii_lower(key)) {
                door.last_hotkey = *h;
                discard_outbound();
                return true;
            }
    }
}

// The caller's pause and stop keys; true when the display is to end.
bool display_stopped()
{
    const char request = door_take_display_request();
    if (request == door_display_pause && door.display_pause_allowed) {
        door_clear_input();
        door_get_key(1);
    } else if (request == door_display_stop && door.display_stop_allowed) {
        discard_outbound();
        return true;
    }
    return false;
}

// The file name of the last path component has an extension.
bool has_extension(const char* name)
{
    return std::strchr(text_path_name(name), '.') != nullptr;
}

// The caller's bytes of several lines, handed to the line in one write. A
// block holds about a quarter of a second at the line's speed, so the
// caller's keys are looked at that often and a stop leaves little behind.
// When the local screen shows the same bytes, they are rendered once the
// block is on its way, while the line carries it.
struct Outbox {
    char bytes[8192];
    size_t length = 0;
    size_t limit = std::clamp<size_t>(door.baud_rate / 40, 64, sizeof bytes);
    uint32_t sent = 0;
    uint32_t blocks = 0;  // blocks handed to the line so far
    bool render = false;

    void flush()
    {
        if (length == 0) return;
        door_disp(bytes, static_cast<uint16_t>(length), 0);
        if (render) door_emulate_bytes(bytes, length, 0);
        sent += static_cast<uint32_t>(length);
        ++blocks;
        length = 0;
    }
    void queue(const char* data, int n)
    {
        if (length + static_cast<size_t>(n) > limit) flush();
        std::memcpy(bytes + length, data, static_cast<size_t>(n));
        length += static_cast<size_t>(n);
        if (length >= limit) flush();
    }
};

// One file being shown, with its companion and the state of its pages.
struct Display {
    DisplayStream file, companion;
    Mode mode = Mode::plain;
    uint8_t pausing = 0;
    // The keys that end the display (door_hotkey_menu's), or null.
    const char* hotkeys = nullptr;
    PageCounter page;
    Outbox outbox;
    char piece[piece_limit + 2];
    char local_piece[piece_limit + 2];

    void send_to_caller(const char* bytes, int n) { outbox.queue(bytes, n); }

    // The rest of the RIP file once its companion has ended.
    void send_rest()
    {
        bool ended = false;
        int n;
        while ((n = file.next(piece, ended)) >= 0) send_to_caller(piece, n);
    }

    void render_companion_rest()
    {
        bool ended = false;
        int n;
        while ((n = companion.next(local_piece, ended)) >= 0)
            door_emulate_bytes(local_piece, static_cast<size_t>(n), 0);
    }

    // Sends one piece by the mode; false when the display has ended.
    bool send(int n)
    {
        switch (mode) {
        case Mode::rip_box: send_to_caller(piece, n); return true;
        case Mode::rip_companion: {
            send_to_caller(piece, n);
            bool ended = false;
            const int m = companion.next(local_piece, ended);
            if (m < 0) {
                send_rest();
                return false;
            }
            door_emulate_bytes(local_piece, static_cast<size_t>(m), 0);
            return true;
        }
        case Mode::plain:
            if (door.display_codes_off) {
                outbox.render = true;
                send_to_caller(piece, n);
            } else {
                door_emulate_bytes(piece, static_cast<size_t>(n), 1);
            }
            return true;
        }
        return true;
    }

    // The caller's keys are looked at whenever a block has gone out (or
    // nothing waits to go), whatever the lines' lengths.
    void run()
    {
        uint32_t looked_at = 0;
        for (;;) {
            if (outbox.length == 0 || outbox.blocks != looked_at) {
                looked_at = outbox.blocks;
                door_kernel();
                if (hotkeys && hotkey_typed(hotkeys)) return;
                if (display_stopped()) return;
            }
            bool ended = false;
            const int n = file.next(piece, ended);
            if (n < 0) {
                if (mode == Mode::rip_companion) render_companion_rest();
                return;
            }
            if (ended && pausing && page_counter_line_end(page, door.user_screen_length)) {
                outbox.flush();
                const int16_t stop = door_page_prompt(&pausing);
                // The key the prompt took is no pause or stop request.
                door_clear_display_request();
                if (stop) return;
            }
            if (!send(n)) return;
        }
    }
};

}  // namespace

bool page_counter_line_end(PageCounter& counter, uint16_t screen_length)
{
    // A screen of fewer than 3 lines holds no page (a drop file's 0 among them).
    if (screen_length < 3) return false;
    ++counter.lines;  // never past screen_length, so it cannot wrap
    if (counter.lines < screen_length) return false;
    counter.lines = 2;
    return true;
}

bool display_kind_allowed(uint16_t kind)
{
    switch (kind) {
    case display_kind_rip: return door.user_rip != 0;
    case display_kind_avatar: return door.user_avatar != 0;
    case display_kind_ansi: return door.user_ansi != 0;
    case display_kind_ascii: return true;
    default: return false;
    }
}

DosStream* door_find_display_file(const char* base_name, uint16_t* kind)
{
    door_ensure_started();
    if (!base_name || !kind) {
        door.last_error = error_bad_parameter;
        if (kind) *kind = display_kind_none;
        return nullptr;
    }
    const size_t length = strnlen(base_name, name_limit);
    char name[name_limit + 8];
    while (*kind > display_kind_none) {
        const bool bare = *kind > display_kind_rip;
        if (length < name_limit && (bare || display_kind_allowed(*kind))) {
            std::memcpy(name, base_name, length);
            std::strcpy(name + length, bare ? "" : kind_extension[*kind]);
            if (DosStream* stream = dos_fopen(name, "rb")) return stream;
        }
        *kind = bare ? uint16_t{display_kind_rip} : static_cast<uint16_t>(*kind - 1);
    }
    return nullptr;
}

namespace {

// door_send_file, ended also by one of the hotkeys (null: none).
int16_t send_file(const char* name, const char* hotkeys)
{
    door_ensure_started();
    if (!name) {
        door.last_error = error_bad_parameter;
        return 0;
    }
    Display display;
    display.hotkeys = hotkeys;
    display.pausing = door.page_pausing;
    char box_text[name_limit + 8];
    const size_t length = strnlen(name, name_limit);
    if (length >= name_limit) {
        door.last_error = error_no_file;
        return 0;
    }

    if (!has_extension(name)) {
        uint16_t kind = display_kind_rip;
        display.file.stream = door_find_display_file(name, &kind);
        if (!display.file.stream) {
            door.last_error = error_no_file;
            return 0;
        }
        if (kind == display_kind_rip) {
            display.pausing = 0;
            uint16_t companion_kind = display_kind_avatar;
            display.companion.stream = door_find_display_file(name, &companion_kind);
            display.mode = display.companion.stream ? Mode::rip_companion : Mode::rip_box;
        }
        std::strcpy(box_text, name);
        ascii_upper_case(box_text);
        std::strcat(box_text, ".RIP");
    } else {
        display.file.stream = dos_fopen(name, "rb");
        if (!display.file.stream) {
            door.last_error = error_no_file;
            return 0;
        }
        std::strcpy(box_text, name);
        ascii_upper_case(box_text);
        if (std::strstr(box_text, ".RIP")) {
            display.pausing = 0;
            display.mode = Mode::rip_box;
        }
    }

    door_emulation_reset();
    door_clear_display_request();

    RipBox box;
    if (display.mode == Mode::rip_box && !box.open(box_text)) {
        display.file.close();
        return 0;
    }
    display.run();
    display.outbox.flush();
    display.file.close();
    display.companion.close();
    if (display.mode == Mode::rip_box) {
        wait_until_sent(display.outbox.sent);
        box.close();
    }
    return 1;
}

}  // namespace

int16_t door_send_file(const char* name) { return send_file(name, nullptr); }

int16_t door_page_prompt(uint8_t* pausing)
{
    door_ensure_started();
    if (!pausing || *pausing == 0) return 0;
    const char* prompt = door.text_page_prompt ? door.text_page_prompt : "";
    const size_t length = std::strlen(prompt);
    ScreenTextInfo info;
    screen_get_text_info(&info);
    door_set_attrib(door.page_prompt_colour);
    door_disp_str(prompt);
    door_set_attrib(info.attribute);

    auto is = [](char key, char setting) {
        return setting != 0 && ascii_lower(key) == ascii_lower(setting);
    };
    int16_t stop = 0;
    for (;;) {
        const char key = static_cast<char>(door_get_key(1));
        if (key == 0) {
            door_get_key(1);  // an extended key's scan code is no answer
            continue;
        }
        if (is(key, door.page_yes_key) || key == key_enter) break;
        if (is(key, door.page_nonstop_key)) {
            *pausing = 0;
            break;
        }
        if (is(key, door.page_no_key) || door_is_stop_key(key)) {
            discard_outbound();
            stop = 1;
            break;
        }
    }
    char erase[3 * 64 + 1];
    for (size_t done = 0; done < length;) {
        const size_t n = std::min<size_t>(length - done, 64);
        for (size_t k = 0; k < n; ++k) std::memcpy(erase + 3 * k, "\b \b", 3);
        erase[3 * n] = '\0';
        door_disp_str(erase);
        done += n;
    }
    return stop;
}

char door_hotkey_menu(const char* name, const char* hotkeys, uint8_t wait)
{
    door_ensure_started();
    if (!hotkeys) {
        door.last_error = error_bad_parameter;
        return 0;
    }
    door.last_hotkey = 0;
    const int16_t shown = send_file(name, hotkeys);
    if (shown == 0) return 0;
    if (door.last_hotkey) return door.last_hotkey;
    if (!wait) return 0;
    const char answer = door_get_answer(hotkeys);
    discard_outbound();
    return answer;
}

}  // namespace vesk
