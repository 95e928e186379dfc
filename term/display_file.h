// Display files: NAME.RIP, NAME.AVT, NAME.ANS or NAME.ASC, whichever suits
// the caller's terminal, sent line by line and rendered on the local screen
// at the same time, with a prompt at every screenful and the caller's keys
// to pause or stop; and menus shown from display files that a hotkey ends.
#pragma once

#include <cstdint>

namespace vesk {

struct DosStream;

// The kinds of display file, best first.
enum : uint16_t {
    display_kind_none = 0,
    display_kind_ascii = 1,   // .ASC, always allowed
    display_kind_ansi = 2,    // .ANS, needs user_ansi
    display_kind_avatar = 3,  // .AVT, needs user_avatar
    display_kind_rip = 4,     // .RIP, needs user_rip
};

// Whether the caller's terminal can show a kind.
bool display_kind_allowed(uint16_t kind);

// Opens the best version of base_name from kind *kind down (above 4: the
// name itself first); *kind becomes the kind found, 0 when none was.
DosStream* door_find_display_file(const char* base_name, uint16_t* kind);

// Shows the display file (a base name, or a name with its extension);
// 1 when a file was shown, also when the caller stopped it; 0 when none.
extern "C" int16_t door_send_file(const char* name);

// Asks the caller whether to go on at a full screen; 1 = stop. The
// non-stop key clears *pausing.
extern "C" int16_t door_page_prompt(uint8_t* pausing);

// Shows the display file as a menu that a key of hotkeys ends; returns the
// key as written in hotkeys, or 0. With wait set and no key typed during
// the display, waits for one.
extern "C" char door_hotkey_menu(const char* name, const char* hotkeys, uint8_t wait);

// The count of lines since the last pause. A line end counts once; the
// prompt is due when the count reaches the caller's screen length, and the
// count then starts again. A screen length below 3 never pauses.
struct PageCounter {
    uint16_t lines = 2;
};
bool page_counter_line_end(PageCounter& counter, uint16_t screen_length);

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::door_find_display_file;
using vesk::door_send_file;
using vesk::door_page_prompt;
using vesk::door_hotkey_menu;
// End of the public names.
