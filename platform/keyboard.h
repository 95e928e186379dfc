// The sysop's keyboard as interrupt 16h: keys of the console's terminal
// become 16-bit BIOS key codes, scan code high and character low.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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
};

// The BIOS code of Alt with a letter or digit, 0 when there is none.
uint16_t bios_alt_key(char c);

// Turns the bytes of one read from a terminal into key codes. An Escape
// followed by more bytes in the same read is an Alt key or a cursor or
// function key sequence (normal and application-mode forms); a lone Escape
// at the end of the read is Escape.
std::vector<uint16_t> keyboard_decode(const uint8_t* bytes, size_t length);

// Interrupt 16h: whether a key waits (without taking it), and take one.
// Keys come from the console (when there is one) and from keys that tests
// push. keyboard_read_key never waits: it gives 0 when no key waits.
bool keyboard_key_waiting();
uint16_t keyboard_read_key();
// Reads what the console has sent, without waiting, into the key queue;
// returns whether any bytes arrived. A console that has gone away is closed.
bool keyboard_poll();
void keyboard_push_key(uint16_t key);
void keyboard_clear();
