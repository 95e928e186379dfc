// Keys from both sides through one input buffer that marks each key's
// source, line input with echo and editing, answers from a set of keys, the
// caller's carrier and DTR, the time-slice release and the transmitter drain.
#include "term/input.h"

#include "door/init.h"
#include "platform/ascii_text.h"
#include "platform/clock.h"
#include "platform/idle.h"
#include "serial/serial.h"
#include "session/kernel.h"
#include "term/output.h"

namespace {

uint16_t write_index = 0;
uint16_t read_index = 0;

bool buffer_ready()
{
    return door.input_buffer_slots != 0 && door.input_key_array && door.input_source_array;
}

bool buffer_empty() { return write_index == read_index; }

// One BIOS tick is about 55 ms.
constexpr uint32_t tick_ms = 55;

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
        door_release_slice();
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
        clock_delay_ms(tick_ms);
    }
}
