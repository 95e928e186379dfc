// The sysop's keyboard as interrupt 16h: keys of the console's terminal
// become 16-bit BIOS key codes, scan code high and character low.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk {

// BIOS key codes used by name elsewhere.
enum : uint16_t {
    bios_key_enter = 0x1C0D,
    bios_key_escape = 0x011B,
    bios_key_backspace = 0x0E08,
    bios_key_up = 0x4800,
    bios_key_down = 0x5000,
    bios_key_left = 0x4B00,
    bios_key_right = 0x4D00,
    bios_key_f1 = 0x3B00,
    bios_key_f9 = 0x4300,
    bios_key_f10 = 0x4400,
    bios_key_alt_c = 0x2E00,
    bios_key_alt_d = 0x2000,
    bios_key_alt_h = 0x2300,
    bios_key_alt_j = 0x2400,
    bios_key_alt_k = 0x2500,
    bios_key_alt_l = 0x2600,
    bios_key_alt_n = 0x3100,
    bios_key_ctrl_right_bracket = 0x1B1D,  // Ctrl-], which detaches an attached console
};

// The BIOS code of Alt with a letter or digit, 0 when there is none.
uint16_t bios_alt_key(char c);

// The decoder of the console's key bytes: one record of state, kept from
// one read to the next, so that a sequence split over two reads (ESC, then
// [A) is still one key.
enum class KeyDecodeState {
    ground,
    escape,       // ESC seen
    csi,          // ESC [ and parameters
    csi_bracket,  // ESC [ [ (the Linux console's F1 to F5)
    ss3,          // ESC O and parameters
    utf8,         // inside a UTF-8 sequence
};

struct KeyDecoder {
    KeyDecodeState state = KeyDecodeState::ground;
    int param = 0;           // first numeric parameter of a sequence
    int param_count = 0;     // parameters started so far
    bool odd = false;        // private marker or intermediate: not a key we know
    bool after_cr = false;   // the previous key was CR: an LF right after it is the same Enter
    char32_t code_point = 0;
    int utf8_left = 0;
    uint8_t utf8_bytes[4] = {};
    int utf8_count = 0;
};

// Feeds bytes; the keys they complete are appended to keys. An Escape
// followed by more bytes is an Alt key or a cursor or function key sequence
// (normal and application-mode forms).
void key_decoder_feed(KeyDecoder& decoder, const uint8_t* bytes, size_t length,
                      std::vector<uint16_t>& keys);
// Whether the bytes so far end inside a sequence (a lone Escape among them).
bool key_decoder_partial(const KeyDecoder& decoder);
// Ends a partial sequence as a quiet time on the terminal does: a lone
// Escape is Escape, ESC O alone is Alt-O, a sequence broken off is dropped,
// and an LF that follows is no longer taken as part of a CR LF.
void key_decoder_finish(KeyDecoder& decoder, std::vector<uint16_t>& keys);

// How long the console must stay quiet after a partial sequence before it
// counts as complete: long enough for the rest of a key split by ssh, short
// enough that Escape feels immediate.
constexpr int keyboard_quiet_ms = 50;

// The keys of bytes that arrive together, with nothing after them: feed,
// then finish.
std::vector<uint16_t> keyboard_decode(const uint8_t* bytes, size_t length);

// Interrupt 16h: whether a key waits (without taking it), and take one.
// Keys come from the console (when there is one) and from keys that tests
// push. keyboard_read_key never waits: it gives 0 when no key waits.
bool keyboard_key_waiting();
uint16_t keyboard_read_key();
// Reads what the console has sent, without waiting, into the key queue, and
// ends a partial sequence once the console has been quiet for
// keyboard_quiet_ms (on the process's steady clock); returns whether bytes
// arrived or a key was completed. A console that has gone away is closed.
bool keyboard_poll();
// Whether the console's terminal has ended (a read of 0 or an error such as
// EIO) and was closed: no local key comes any more. keyboard_clear puts it
// back to false.
bool keyboard_console_ended();
void keyboard_push_key(uint16_t key);
// Whether a sequence of the console waits for its quiet time to end it.
bool keyboard_sequence_open();
void keyboard_clear();

}  // namespace vesk
