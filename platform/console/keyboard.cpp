// Keys of the console's terminal as BIOS key codes. The bytes go through a
// small state machine that keeps its state from one read to the next: plain
// characters, Escape alone, Escape with a letter or digit (Alt), and the
// cursor and function key sequences terminals send in normal (ESC [) and
// application (ESC O) form. A sequence left open at the end of a read is
// finished after a short quiet time (a lone Escape is then Escape). Sequences
// the decoder does not know are swallowed whole. UTF-8 from the terminal is
// mapped back to code page 437 where the character has a glyph there, and
// dropped otherwise; a byte of 0x80 or above that is not UTF-8 passes as
// that character.
#include "platform/console/keyboard.h"

#include "platform/host/clock.h"
#include "platform/console/console.h"
#include "platform/host/idle.h"
#include "platform/host/cp437.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace vesk {

namespace {

// Scan codes of the PC keyboard's US layout for the printable characters
// 0x20-0x7E (shifted and unshifted characters share their key).
constexpr uint8_t printable_scan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

uint16_t letter_scan(uint8_t letter)  // 'a' to 'z'
{
    return printable_scan[letter - 0x20];
}

// The BIOS code of a byte the terminal sends for a plain key.
uint16_t ascii_key(uint8_t c)
{
    switch (c) {
    case 0x00: return 0x0300;  // Ctrl-@ (Ctrl-2)
    case 0x08: return bios_key_backspace;
    case 0x09: return 0x0F09;
    case 0x0A:
    case 0x0D: return bios_key_enter;
    case 0x1B: return bios_key_escape;
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    case 0x7F: return bios_key_backspace;
    default: break;
    }
    if (c < 0x20) return static_cast<uint16_t>(letter_scan(c + 0x60) << 8 | c);  // Ctrl-letter
    if (c < 0x7F) return static_cast<uint16_t>(printable_scan[c - 0x20] << 8 | c);
    return c;  // 0x80 and above: the character, scan code 0
}

constexpr uint16_t key_home = 0x4700, key_end = 0x4F00, key_page_up = 0x4900,
                   key_page_down = 0x5100, key_insert = 0x5200, key_delete = 0x5300,
                   key_shift_tab = 0x0F00, key_f11 = 0x8500, key_f12 = 0x8600;

uint16_t function_key(int n)  // F1 to F10
{
    return static_cast<uint16_t>(bios_key_f1 + ((n - 1) << 8));
}

// Final letters shared by ESC [ and ESC O.
uint16_t cursor_final(uint8_t final)
{
    switch (final) {
    case 'A': return bios_key_up;
    case 'B': return bios_key_down;
    case 'C': return bios_key_right;
    case 'D': return bios_key_left;
    case 'H': return key_home;
    case 'F': return key_end;
    case 'P': return function_key(1);
    case 'Q': return function_key(2);
    case 'R': return function_key(3);
    case 'S': return function_key(4);
    default: return 0;
    }
}

// ESC [ n ~ sequences of the VT220 and xterm.
uint16_t tilde_key(int n)
{
    switch (n) {
    case 1: case 7: return key_home;
    case 2: return key_insert;
    case 3: return key_delete;
    case 4: case 8: return key_end;
    case 5: return key_page_up;
    case 6: return key_page_down;
    case 11: case 12: case 13: case 14: case 15: return function_key(n - 10);
    case 17: case 18: case 19: case 20: case 21: return function_key(n - 11);
    case 23: return key_f11;
    case 24: return key_f12;
    default: return 0;
    }
}

// The keypad in application mode: ESC O followed by these letters.
uint16_t keypad_final(uint8_t final)
{
    static constexpr uint16_t digits[10] = {0x5230, 0x4F31, 0x5032, 0x5133, 0x4B34,
                                            0x4C35, 0x4D36, 0x4737, 0x4838, 0x4939};
    if (final >= 'p' && final <= 'y') return digits[final - 'p'];
    switch (final) {
    case 'M': return bios_key_enter;
    case 'j': return 0x372A;
    case 'k': return 0x4E2B;
    case 'm': return 0x4A2D;
    case 'n': return 0x532E;
    case 'o': return 0x352F;
    default: return 0;
    }
}

using Keys = std::vector<uint16_t>;

void emit(Keys& out, uint16_t key)
{
    if (key) out.push_back(key);
}

void start_sequence(KeyDecoder& d, KeyDecodeState state)
{
    d.state = state;
    d.param = 0;
    d.param_count = 0;
    d.odd = false;
}

// A byte that does not continue a UTF-8 sequence: the bytes so far were not
// UTF-8 and pass as characters.
void flush_utf8_bytes(KeyDecoder& d, Keys& out)
{
    for (int i = 0; i < d.utf8_count; ++i) emit(out, d.utf8_bytes[i]);
    d.utf8_count = 0;
    d.state = KeyDecodeState::ground;
}

void feed(KeyDecoder& d, Keys& out, uint8_t c);

void feed_ground(KeyDecoder& d, Keys& out, uint8_t c)
{
    bool lf_after_cr = c == 0x0A && d.after_cr;
    d.after_cr = c == 0x0D;
    if (lf_after_cr) return;
    if (c == 0x1B) {
        d.state = KeyDecodeState::escape;
        return;
    }
    if (c >= 0xC2 && c <= 0xF4) {
        d.state = KeyDecodeState::utf8;
        d.utf8_left = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        d.code_point = c & (c >= 0xF0 ? 0x07 : c >= 0xE0 ? 0x0F : 0x1F);
        d.utf8_bytes[0] = c;
        d.utf8_count = 1;
        return;
    }
    emit(out, ascii_key(c));
}

void feed_escape(KeyDecoder& d, Keys& out, uint8_t c)
{
    if (c == '[') {
        start_sequence(d, KeyDecodeState::csi);
    } else if (c == 'O') {
        start_sequence(d, KeyDecodeState::ss3);
    } else if (uint16_t alt = bios_alt_key(static_cast<char>(c))) {
        emit(out, alt);
        d.state = KeyDecodeState::ground;
    } else if (c < 0x20 || c == 0x7F) {
        // Escape, then a control key typed right after it.
        emit(out, bios_key_escape);
        d.state = KeyDecodeState::ground;
        feed(d, out, c);
    } else {
        d.state = KeyDecodeState::ground;  // Alt with a key that has no BIOS code
    }
}

// Parameter and intermediate bytes of ESC [ and ESC O; returns false for a
// final byte.
bool collect_parameter(KeyDecoder& d, uint8_t c)
{
    if (c >= '0' && c <= '9') {
        if (d.param_count == 0) d.param_count = 1;
        if (d.param_count == 1 && d.param < 1000) d.param = d.param * 10 + (c - '0');
        return true;
    }
    if (c == ';') {
        d.param_count = (d.param_count == 0 ? 1 : d.param_count) + 1;
        return true;
    }
    if (c >= 0x20 && c <= 0x3F) {  // private markers and intermediates
        d.odd = true;
        return true;
    }
    return false;
}

void feed_csi(KeyDecoder& d, Keys& out, uint8_t c)
{
    if (c == '[' && d.param_count == 0 && !d.odd) {
        d.state = KeyDecodeState::csi_bracket;
        return;
    }
    if (collect_parameter(d, c)) return;
    if (c < 0x40 || c > 0x7E) {  // a control byte breaks the sequence off
        d.state = KeyDecodeState::ground;
        feed(d, out, c);
        return;
    }
    d.state = KeyDecodeState::ground;
    if (d.odd) return;
    // Modifier parameters (ESC [ 1 ; 5 A) give the plain key.
    if (c == '~') emit(out, tilde_key(d.param));
    else if (c == 'Z') emit(out, key_shift_tab);
    else emit(out, cursor_final(c));
}

void feed_csi_bracket(KeyDecoder& d, Keys& out, uint8_t c)
{
    d.state = KeyDecodeState::ground;
    if (c >= 'A' && c <= 'E') emit(out, function_key(c - 'A' + 1));
    else if (c < 0x20) feed(d, out, c);
}

void feed_ss3(KeyDecoder& d, Keys& out, uint8_t c)
{
    if (collect_parameter(d, c)) return;
    d.state = KeyDecodeState::ground;
    if (c < 0x40 || c > 0x7E) {
        feed(d, out, c);
        return;
    }
    if (d.odd) return;
    uint16_t key = cursor_final(c);
    emit(out, key ? key : keypad_final(c));
}

void feed_utf8(KeyDecoder& d, Keys& out, uint8_t c)
{
    if ((c & 0xC0) != 0x80) {
        flush_utf8_bytes(d, out);
        feed(d, out, c);
        return;
    }
    d.utf8_bytes[d.utf8_count++] = c;
    d.code_point = (d.code_point << 6) | (c & 0x3F);
    if (--d.utf8_left > 0) return;
    d.state = KeyDecodeState::ground;
    d.utf8_count = 0;
    int b = cp437_from_unicode(d.code_point);
    if (b >= 0) emit(out, static_cast<uint16_t>(b));
}

void feed(KeyDecoder& d, Keys& out, uint8_t c)
{
    switch (d.state) {
    case KeyDecodeState::ground: feed_ground(d, out, c); break;
    case KeyDecodeState::escape: feed_escape(d, out, c); break;
    case KeyDecodeState::csi: feed_csi(d, out, c); break;
    case KeyDecodeState::csi_bracket: feed_csi_bracket(d, out, c); break;
    case KeyDecodeState::ss3: feed_ss3(d, out, c); break;
    case KeyDecodeState::utf8: feed_utf8(d, out, c); break;
    }
    if (d.state != KeyDecodeState::ground) d.after_cr = false;
}

// The BIOS keeps 15 keys; this queue is larger so a burst is not cut short,
// and bounded so a flood cannot grow it without end.
constexpr size_t queue_size = 256;
uint16_t queue[queue_size];
size_t queue_head = 0;
size_t queue_count = 0;

// The console's bytes: a sequence may be left open by one read, and the time
// of the last byte read decides when the quiet time has passed.
KeyDecoder console_decoder;
int64_t last_byte_ms = 0;
bool console_ended = false;  // the console's terminal gave its end

void push_keys(const Keys& keys)
{
    for (uint16_t key : keys) keyboard_push_key(key);
}

// Measured on the steady clock, so that moving the local clock neither
// holds a pending Escape nor cuts a split key short.
bool quiet_time_passed() { return clock_instance().steady_ms() - last_byte_ms >= keyboard_quiet_ms; }

}  // namespace

uint16_t bios_alt_key(char ch)
{
    auto c = static_cast<uint8_t>(ch);
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + 0x20);
    if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(letter_scan(c) << 8);
    if (c >= '1' && c <= '9') return static_cast<uint16_t>((0x78 + (c - '1')) << 8);
    if (c == '0') return 0x8100;
    return 0;
}

void key_decoder_feed(KeyDecoder& d, const uint8_t* bytes, size_t length, std::vector<uint16_t>& keys)
{
    for (size_t i = 0; i < length; ++i) feed(d, keys, bytes[i]);
}

bool key_decoder_partial(const KeyDecoder& d) { return d.state != KeyDecodeState::ground; }

void key_decoder_finish(KeyDecoder& d, std::vector<uint16_t>& keys)
{
    if (d.state == KeyDecodeState::escape) emit(keys, bios_key_escape);
    else if (d.state == KeyDecodeState::ss3 && d.param_count == 0 && !d.odd) emit(keys, bios_alt_key('O'));
    else if (d.state == KeyDecodeState::utf8) flush_utf8_bytes(d, keys);
    d.state = KeyDecodeState::ground;
    d.after_cr = false;
}

std::vector<uint16_t> keyboard_decode(const uint8_t* bytes, size_t length)
{
    std::vector<uint16_t> keys;
    KeyDecoder d;
    key_decoder_feed(d, bytes, length, keys);
    key_decoder_finish(d, keys);
    return keys;
}

void keyboard_push_key(uint16_t key)
{
    if (queue_count == queue_size) return;  // full: the key is lost, as on a PC
    queue[(queue_head + queue_count) % queue_size] = key;
    ++queue_count;
}

void keyboard_clear()
{
    queue_head = 0;
    queue_count = 0;
    console_decoder = KeyDecoder{};
    console_ended = false;
}

bool keyboard_console_ended() { return console_ended; }

bool keyboard_poll()
{
    bool arrived = false;
    // A bounded number of reads: a terminal that keeps sending cannot hold
    // the door here.
    for (int reads = 0; reads < 16; ++reads) {
        int fd = console_input_fd();
        if (fd < 0) break;
        // What the idle wait saw, or a look of its own at most once a tick;
        // the rest of a split key sequence is looked for at once, so that the
        // quiet time is measured on what has truly arrived.
        if (key_decoder_partial(console_decoder)) idle_forget(fd);
        if (idle_look(fd) == 0) break;
        uint8_t buffer[256];
        ssize_t n = read(fd, buffer, sizeof buffer);
        idle_forget(fd);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            console_close();  // hung up: no more local keys, and no busy waiting on it
            console_decoder = KeyDecoder{};
            console_ended = true;
            break;
        }
        arrived = true;
        last_byte_ms = clock_instance().steady_ms();
        Keys keys;
        key_decoder_feed(console_decoder, buffer, static_cast<size_t>(n), keys);
        push_keys(keys);
    }
    // After the quiet time an LF is a key of its own, not the end of a CR LF.
    if ((key_decoder_partial(console_decoder) || console_decoder.after_cr) && quiet_time_passed()) {
        Keys keys;
        key_decoder_finish(console_decoder, keys);
        push_keys(keys);
        arrived = arrived || !keys.empty();
    }
    return arrived;
}

bool keyboard_key_waiting()
{
    if (queue_count == 0) keyboard_poll();
    return queue_count > 0;
}

uint16_t keyboard_read_key()
{
    if (!keyboard_key_waiting()) return 0;
    uint16_t key = queue[queue_head];
    queue_head = (queue_head + 1) % queue_size;
    --queue_count;
    return key;
}

bool keyboard_sequence_open() { return key_decoder_partial(console_decoder) || console_decoder.after_cr; }

}  // namespace vesk
