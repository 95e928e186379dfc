// Sysop page and chat. A page asks the caller for a reason, marks the caller
// as wanting chat on the status line and rings once a second until the sysop
// answers with the chat key or the rings run out. Chat echoes both sides'
// keys on one shared line, in the sysop's or the caller's colour, wraps the
// word being typed to the next line at the line's end, and holds the
// caller's minutes while it runs.
#include "session/chat.h"

#include <cstring>
#include <new>

#include "door/control.h"
#include "door/init.h"
#include "door/log.h"
#include "door/runtime.h"
#include "platform/host/clock.h"
#include "session/kernel.h"
#include "session/status_line.h"
#include "term/input.h"
#include "term/output.h"

namespace vesk {

namespace {

constexpr uint8_t key_backspace = 8;
constexpr uint8_t key_delete = 127;
constexpr uint8_t key_return = 13;
constexpr int reason_length = 77;
constexpr uint32_t ring_ticks = 18;  // a ring waits while the count is within t0 to t0 + 18

int append(char* out, int at, const char* bytes, int length)
{
    std::memcpy(out + at, bytes, static_cast<size_t>(length));
    return at + length;
}

void log_point(uint16_t message)
{
    if (door_log_write) door_log_write(message);
}

void call_sysop_hook(DoorHook hook)
{
    if (!hook) return;
    door.in_sysop_hook = 1;
    hook();
    door.in_sysop_hook = 0;
}

void show(const char* text)
{
    if (text) door_disp_str(text);
}

// The unavailable text or the end of an unanswered page: an Enter prompt.
void wait_for_enter()
{
    show(door.text_press_enter);
    door_get_answer("\r\n");
}

// One ring's wait of about a second, with the kernel running so that the
// sysop's chat key is seen. A count below t0 (past midnight) ends it.
void wait_one_ring(uint32_t t0)
{
    for (;;) {
        const uint32_t now = clock_ticks();
        if (now < t0 || now > t0 + ring_ticks) return;
        door_kernel();
        door_release_slice();
    }
}

// Rings until the rings run out or chat answers; true when answered.
bool ring()
{
    for (int i = 0; i < door.page_duration; ++i) {
        const uint32_t t0 = clock_ticks();
        door_putch('.');
        if (door.page_answered) return true;
        door_putch('\a');
        if (door.page_answered) return true;
        wait_one_ring(t0);
    }
    return false;
}

// Takes a key without waiting: 0 when none waits. An extended key of the
// console (a 0 and its scan code) is taken whole and also gives 0, so that
// its scan code is never typed as a character.
uint8_t take_chat_key()
{
    constexpr uint8_t none_fetched = 0xFF;
    const uint8_t previous = door.last_key_local;
    door.last_key_local = none_fetched;
    const uint8_t key = door_get_key(0);
    if (door.last_key_local == none_fetched) {
        door.last_key_local = previous;
        return 0;
    }
    if (key == 0 && door.last_key_local) door_get_key(0);
    return key;
}

void chat_loop(char* work)
{
    ChatLine line{};
    while (door.chat_active) {
        door.next_minute_time = clock_steady_seconds() + 60;  // the caller's minutes do not run
        const uint8_t key = take_chat_key();
        if (key == 0) {
            door_release_slice();
            continue;
        }
        // Each key is shown in the colour of the side that typed it.
        if (door.last_key_local != door.chat_colour_source) {
            door.chat_colour_source = door.last_key_local ? 1 : 0;
            door_set_attrib(door.chat_colour_source ? door.chat_sysop_colour : door.chat_user_colour);
        }
        const int length = chat_line_key(line, key, work);
        if (length > 0) door_disp(work, static_cast<uint16_t>(length), 1);
    }
}

}  // namespace

int chat_line_key(ChatLine& line, uint8_t key, char* out)
{
    if (key == key_backspace || key == key_delete) {
        if (line.word_length > 0) line.word[--line.word_length] = '\0';
        if (line.column > 0) --line.column;
        return append(out, 0, "\b \b", 3);
    }
    if (key == key_return) {
        line.word_length = 0;
        line.word[0] = '\0';
        line.column = 0;
        return append(out, 0, "\n\r", 2);
    }
    if (key < 32) return 0;

    int n = 0;
    out[n++] = static_cast<char>(key);
    if (key == ' ') {
        line.word_length = 0;
    } else if (line.word_length < chat_word_max) {
        line.word[line.word_length++] = static_cast<char>(key);
    }
    line.word[line.word_length] = '\0';
    if (line.column < chat_wrap_column) {
        ++line.column;
        return n;
    }
    // The line is full: a word that fits a line moves to the next one.
    if (line.word_length >= 1 && line.word_length < chat_word_max) {
        std::memset(out + n, '\b', line.word_length);
        std::memset(out + n + line.word_length, ' ', line.word_length);
        n += 2 * line.word_length;
        n = append(out, n, "\n\r", 2);
        n = append(out, n, line.word, line.word_length);
        line.column = line.word_length;
    } else {
        n = append(out, n, "\n\r", 2);
        line.column = 0;
    }
    line.word_length = 0;
    line.word[0] = '\0';
    return n;
}

bool paging_allowed(uint8_t mode, uint16_t start, uint16_t end, int minute_of_day)
{
    if (mode == 0) return false;
    if (mode == 1) return true;
    if (start < end) return minute_of_day >= start && minute_of_day < end;
    if (start > end) return minute_of_day >= start || minute_of_day < end;
    return false;
}

void door_page()
{
    door_ensure_started();
    const int16_t remembered = door.current_attribute;
    door_clr_scr();
    door_set_attrib(door.chat_sysop_colour);

    const LocalDate today = clock_today();
    if (!paging_allowed(door.paging_mode, door.paging_start, door.paging_end,
                        today.hour * 60 + today.minute)) {
        show(door.text_page_unavailable);
        wait_for_enter();
        door_set_attrib(remembered);
        return;
    }

    // The bracketed line shows the caller how long the reason may be.
    show(door.text_page_reason);
    door_set_attrib(door.chat_user_colour);
    door_disp_str("[");
    door_repeat(door.user_ansi || door.user_avatar ? '\xC4' : '-', reason_length);
    door_disp_str("]\n\r ");
    door_input_str(door.xi_text77, reason_length, 32, 255);
    if (door.xi_text77[0] == '\0') {
        door_set_attrib(remembered);
        return;
    }

    door.user_wants_chat = 1;
    door_request_status_refresh();
    door_kernel();
    log_point(door_log_paging);

    door_set_attrib(door.chat_sysop_colour);
    show(door.text_paging);
    if (door.paging_status_page != status_page_unchanged && status_page != status_page_off)
        door_set_statusline(static_cast<int8_t>(door.paging_status_page));
    ++door.user_times_paged;
    door.page_answered = 0;

    if (!ring()) {
        show(door.text_page_no_response);
        wait_for_enter();
        door_disp_str("\n\r\n\r");
    }
    door_set_attrib(remembered);
}

void door_chat()
{
    char* work = new (std::nothrow) char[chat_output_max];
    if (!work) {
        door.last_error = error_no_memory;
        return;
    }
    door.chat_active = 1;
    door_ensure_started();
    const int16_t remembered = door.current_attribute;

    door.page_answered = 1;
    door.user_wants_chat = 0;
    door_request_status_refresh();
    door_kernel();
    call_sysop_hook(door.before_chat_hook);

    // A hook (or the sysop) may have ended chat already: then nothing more.
    if (door.chat_active) {
        door_set_attrib(door.chat_sysop_colour);
        show(door.text_chat_start);
        door.chat_colour_source = 1;
        log_point(door_log_chat_starts);

        chat_loop(work);

        door_set_attrib(door.chat_sysop_colour);
        show(door.text_chat_end);
        call_sysop_hook(door.after_chat_hook);
        log_point(door_log_chat_ends);
        door_set_attrib(remembered);
    }
    delete[] work;
}

}  // namespace vesk
