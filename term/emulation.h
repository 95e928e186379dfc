// The local emulation of the caller's terminal: ANSI control sequences,
// AVATAR codes and the display-file information codes, interpreted byte by
// byte for the sysop's local screen and, when asked, passed on to the
// caller in the same pass. The parser keeps its state between calls, so a
// sequence split across two writes or two lines of a file draws the same
// screen as when it comes whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

// The side effects of the display-file codes: waiting for Enter (Ctrl-A)
// and ending the door (Ctrl-K X). Tests install their own.
struct EmulationHooks {
    void (*wait_for_enter)();
    void (*end_door)();
};
// Installs hooks; nullptr puts the door's own back.
void door_emulation_install_hooks(const EmulationHooks* hooks);

// Interprets the text; with pass set, every byte that no display-file code
// consumes also goes to the caller.
void door_emulate_text(const char* text, uint8_t pass);
// The same for bytes that may hold NUL (AVATAR parameters can be 0).
void door_emulate_bytes(const char* bytes, size_t length, uint8_t pass);
// Shows the text through the emulation; with to_caller set, the caller
// gets it too (unchanged while display codes are off).
void door_disp_emu(const char* text, uint8_t to_caller);
// One character through the emulation, passed on to the caller.
void door_emulate(char ch);
// Writes the character over the rectangle (window coordinates from 1) on
// the local screen; the cursor stays where it was.
void door_fill_area(int left, int top, int right, int bottom, char ch);

// Back to plain text at the start of a display file: the ANSI and AVATAR
// states, insert mode and the form-feed colour. The saved cursor stays.
void door_emulation_reset();

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::door_emulation_install_hooks;
using vesk::door_emulate_text;
using vesk::door_emulate_bytes;
using vesk::door_disp_emu;
using vesk::door_emulate;
using vesk::door_fill_area;
using vesk::door_emulation_reset;
// End of the public names.
