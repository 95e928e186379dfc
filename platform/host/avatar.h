// The AVATAR terminal commands, named once: ^V and the command byte after
// it, with the parameter bytes each command takes, and ^Y, the repeat of one
// character. The output writers send them, the local emulation draws them,
// and the line's character set passes their parameter bytes untranslated.
#pragma once

#include <cstdint>

namespace vesk {

constexpr uint8_t avatar_lead = 0x16;    // ^V: a command byte follows
constexpr uint8_t avatar_repeat = 0x19;  // ^Y: a character, then its count

// The command bytes after ^V, with the parameter bytes that follow them.
enum AvatarCode : uint8_t {
    avatar_colour = 0x01,       // the attribute
    avatar_blink = 0x02,        // the current colour blinking
    avatar_up = 0x03,           // the cursor one row up,
    avatar_down = 0x04,         // down,
    avatar_left = 0x05,         // left,
    avatar_right = 0x06,        // right
    avatar_clear_eol = 0x07,    // clear to the end of the line
    avatar_position = 0x08,     // row, column
    avatar_insert_on = 0x09,    // insert mode on
    avatar_scroll_up = 0x0A,    // lines, top, left, bottom, right
    avatar_scroll_down = 0x0B,  // the same
    avatar_clear_area = 0x0C,   // colour, rows, columns
    avatar_fill_area = 0x0D,    // colour, character, rows, columns
    avatar_delete_char = 0x0E,  // delete the character at the cursor
    // A repeated pattern: a length (bit 7 aside), that many bytes, a count.
    // Its parameters count themselves, so it has no row below.
    avatar_pattern = 0x19,
};

struct AvatarCommand {
    AvatarCode code;
    uint8_t parameters;      // the parameter bytes after the command byte
    bool keeps_insert_mode;  // insert mode stays on through it
};

// Every command with a fixed number of parameter bytes. A command byte
// without a row takes none and is ignored.
constexpr AvatarCommand avatar_commands[] = {
    {avatar_colour, 1, false},      {avatar_blink, 0, false},
    {avatar_up, 0, false},          {avatar_down, 0, false},
    {avatar_left, 0, false},        {avatar_right, 0, false},
    {avatar_clear_eol, 0, false},   {avatar_position, 2, false},
    {avatar_insert_on, 0, true},    {avatar_scroll_up, 5, true},
    {avatar_scroll_down, 5, true},  {avatar_clear_area, 3, true},
    {avatar_fill_area, 4, true},    {avatar_delete_char, 0, true},
};

// The most parameter bytes a command takes.
constexpr uint8_t avatar_most_parameters = [] {
    uint8_t most = 0;
    for (const AvatarCommand& c : avatar_commands)
        if (c.parameters > most) most = c.parameters;
    return most;
}();

// The row of a command byte, or nullptr for a byte without one.
constexpr const AvatarCommand* avatar_find_command(uint8_t code)
{
    for (const AvatarCommand& c : avatar_commands)
        if (c.code == code) return &c;
    return nullptr;
}

// The parameter bytes after a command byte: none for one without a row.
constexpr uint8_t avatar_parameter_count(uint8_t code)
{
    const AvatarCommand* c = avatar_find_command(code);
    return c ? c->parameters : 0;
}

}  // namespace vesk
