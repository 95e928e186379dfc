// Keys from both sides through one input buffer that marks each key's
// source, line input with echo and editing, answers from a set of keys, the
// caller's carrier and DTR, the time-slice release and the transmitter drain.
#include "term/input.h"

#include "door/init.h"
#include "door/runtime.h"
#include "platform/host/ascii_text.h"
#include "platform/host/clock.h"
#include "platform/host/idle.h"
#include "platform/console/keyboard.h"
#include "serial/serial.h"
#include "session/kernel.h"
#include "term/output.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace vesk {

// The codes of term/keys.h are the sysop's keyboard's.
constexpr bool same_code(int door_code, uint16_t bios_code) { return door_code == bios_code; }
static_assert(same_code(door_key_up, bios_key_up) && same_code(door_key_down, bios_key_down) &&
              same_code(door_key_left, bios_key_left) && same_code(door_key_right, bios_key_right) &&
              same_code(door_key_f1, bios_key_f1) && same_code(door_key_f10, bios_key_f10));

namespace {

uint16_t write_index = 0;
uint16_t read_index = 0;

bool buffer_ready()
{
    return door.input_buffer_slots != 0 && door.input_key_array && door.input_source_array;
}

bool buffer_empty() { return write_index == read_index; }

// How many keys wait in the buffer.
size_t buffered_count()
{
    if (!buffer_ready() || write_index >= door.input_buffer_slots ||
        read_index >= door.input_buffer_slots)
        return 0;
    return (write_index + door.input_buffer_slots - read_index) % door.input_buffer_slots;
}

// The key offset places after the oldest one, without taking it.
struct PeekedKey {
    uint8_t key;
    bool local;
};
PeekedKey peek_key(size_t offset)
{
    const size_t slot = (read_index + offset) % door.input_buffer_slots;
    return {door.input_key_array[slot], door.input_source_array[slot] != 0};
}

// Runs the kernel until more than count keys wait, or until timeout_ms have
// passed on the steady clock (negative: for ever); whether they came.
bool wait_for_keys(size_t count, int32_t timeout_ms)
{
    const int64_t deadline = clock_instance().steady_ms() + timeout_ms;
    for (;;) {
        door_kernel();
        if (buffered_count() > count) return true;
        if (timeout_ms < 0) {
            idle_sleep(door_kernel_quiet_ms());
            continue;
        }
        const int64_t left = deadline - clock_instance().steady_ms();
        if (left <= 0) return false;
        idle_sleep(static_cast<int>(std::min<int64_t>(left, door_kernel_quiet_ms())));
    }
}

constexpr int default_escape_quiet_ms = 200;
// The longest key sequence looked for after an Escape; a longer one is no key.
constexpr size_t sequence_max = 16;
// What an Escape whose sequence names no key gives: nothing to return.
constexpr int passed_over = -2;

// A BIOS key code as door_get_ext_key gives it: the character when it has
// one, else the scan code times 256.
int ext_code(uint16_t bios_key) { return (bios_key & 0xFF) ? (bios_key & 0xFF) : bios_key; }

// The key of the caller's sequence that an Escape (already taken) starts:
// the bytes after it wait in the buffer, or arrive while the line is not
// quiet for escape_quiet_ms. A byte that continues no sequence, a sysop's
// key or a quiet line leaves Escape alone, and what followed stays.
int caller_escape()
{
    const int quiet = door.escape_quiet_ms ? door.escape_quiet_ms : default_escape_quiet_ms;
    KeyDecoder decoder;
    std::vector<uint16_t> keys;
    key_decoder_feed(decoder, &ascii_escape, 1, keys);
    for (size_t taken = 0;; ++taken) {
        if (!wait_for_keys(taken, quiet)) return ascii_escape;
        const PeekedKey next = peek_key(taken);
        const bool continues = taken == 0 ? next.key == '[' || next.key == 'O'
                                          : next.key >= 0x20 && next.key < 0x7F;
        if (next.local || !continues) return ascii_escape;
        key_decoder_feed(decoder, &next.key, 1, keys);
        if (key_decoder_partial(decoder) && taken + 1 < sequence_max) continue;
        for (size_t i = 0; i <= taken; ++i) door_fetch_key();
        door.last_key_local = 0;
        if (key_decoder_partial(decoder) || keys.empty()) return passed_over;
        return ext_code(keys[0]);
    }
}

}  // namespace

void door_input_reset()
{
    write_index = 0;
    read_index = 0;
}

void door_buffer_key(uint8_t key, uint8_t source_local)
{
    if (!buffer_ready()) return;
    const uint16_t slots = door.input_buffer_slots;
    if (write_index >= slots || read_index >= slots) door_input_reset();
    uint16_t next = static_cast<uint16_t>(write_index + 1);
    if (next >= slots) next = 0;
    if (next == read_index) return;  // full: the newest key is lost
    door.input_key_array[write_index] = key;
    door.input_source_array[write_index] = source_local;
    write_index = next;
}

uint16_t door_input_room()
{
    if (!buffer_ready()) return 0;
    const uint16_t slots = door.input_buffer_slots;
    if (write_index >= slots || read_index >= slots) return uint16_t(slots - 1);
    return uint16_t((read_index + slots - write_index - 1) % slots);
}

uint8_t door_fetch_key()
{
    if (!buffer_ready() || buffer_empty()) return 0;
    if (read_index >= door.input_buffer_slots) {
        door_input_reset();
        return 0;
    }
    const uint8_t key = door.input_key_array[read_index];
    door.last_key_local = door.input_source_array[read_index];
    if (++read_index >= door.input_buffer_slots) read_index = 0;
    return key;
}

uint8_t door_get_key(uint8_t wait)
{
    door_ensure_started();
    for (;;) {
        door_kernel();
        if (!buffer_empty()) return door_fetch_key();
        if (!wait) return 0;
        // Nothing but a key or the kernel's next duty can end this wait.
        idle_sleep(door_kernel_quiet_ms());
    }
}

int door_get_key_ms(int32_t timeout_ms)
{
    door_ensure_started();
    if (!wait_for_keys(0, timeout_ms)) return door_no_key;
    return door_fetch_key();
}

int door_get_ext_key(int32_t timeout_ms)
{
    door_ensure_started();
    const int64_t deadline = clock_instance().steady_ms() + timeout_ms;
    for (;;) {
        int32_t left = -1;
        if (timeout_ms >= 0)
            left = static_cast<int32_t>(std::max<int64_t>(0, deadline - clock_instance().steady_ms()));
        if (!wait_for_keys(0, left)) return door_no_key;
        const uint8_t key = door_fetch_key();
        if (door.last_key_local) {
            if (key != 0) return key;
            // The sysop's extended key: 0, then its scan code.
            if (buffered_count() == 0 || !peek_key(0).local) return 0;
            return door_fetch_key() << 8;
        }
        if (key != ascii_escape) return key;
        if (const int decoded = caller_escape(); decoded != passed_over) return decoded;
    }
}

void door_clear_input()
{
    door_ensure_started();
    door_input_reset();
    if (door.baud_rate != 0) serial_clear_inbound();
    door_kernel();
}

void door_input_str(char* buffer, uint16_t max_length, uint8_t lowest, uint8_t highest)
{
    door_ensure_started();
    if (!buffer) {
        door.last_error = error_bad_parameter;
        return;
    }
    uint16_t count = 0;
    for (;;) {
        const uint8_t key = door_get_key(1);
        if (key == 13) {
            buffer[count] = '\0';
            door_disp_str("\n\r");
            return;
        }
        // Terminals on Linux send DEL for their Backspace key.
        if ((key == 8 || key == 127) && count > 0) {
            door_disp_str("\b \b");
            --count;
            continue;
        }
        if (key < lowest || key > highest || count >= max_length) continue;
        const char echo[2] = {static_cast<char>(key), '\0'};
        door_disp_str(echo);
        buffer[count++] = static_cast<char>(key);
    }
}

char door_get_answer(const char* allowed)
{
    door_ensure_started();
    // An empty set of answers could never be met.
    if (!allowed || !*allowed) {
        door.last_error = error_bad_parameter;
        return 0;
    }
    for (;;) {
        const char key = ascii_lower(static_cast<char>(door_get_key(1)));
        for (const char* p = allowed; *p; ++p)
            if (ascii_lower(*p) == key) return *p;
    }
}

int door_carrier()
{
    door_ensure_started();
    if (door.baud_rate == 0) {
        door.last_error = error_local_session;
        return 0;
    }
    return serial_carrier();
}

void door_set_dtr(uint8_t raise)
{
    door_ensure_started();
    if (door.baud_rate == 0) {
        door.last_error = error_local_session;
        return;
    }
    serial_set_dtr(raise);
}

void door_release_slice() { idle_wait(); }

void door_wait_drain(uint16_t limit_ticks)
{
    if (door.baud_rate == 0) return;
    const uint32_t start = clock_ticks();
    while (serial_outbound_pending()) {
        const uint32_t now = clock_ticks();
        if (now >= start + limit_ticks || now < start) return;
        clock_delay_ms(clock_tick_ms);
    }
}

}  // namespace vesk
