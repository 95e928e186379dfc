// The session kernel: the housekeeping step run from every wait and output.
#pragma once

#include <cstdint>

namespace vesk {

// One round of the session's housekeeping: carrier, time, inactivity, the
// sysop's keys, the status line, the caller's bytes into the input buffer.
// May end the session (door_end_session). A door's own long loops call it.
extern "C" void door_kernel();
// Whether a kernel run is under way: a wait inside it cannot run the kernel,
// so the serial driver bounds its waits for room then.
bool door_kernel_running();

// The display file's stop and pause request: 0, door_display_stop or
// door_display_pause. The kernel sets it from the keys of both sides; the
// display code takes it (reads and clears it) or clears it.
constexpr char door_display_stop = 's', door_display_pause = 'p';
char door_take_display_request();
void door_clear_display_request();
// The keys that stop a display (Ctrl-C, Ctrl-K, Ctrl-X, S in either case)
// and pause it (P in either case).
constexpr bool door_is_stop_key(char key)
{
    return key == 3 || key == 11 || key == 24 || key == 'S' || key == 's';
}
constexpr bool door_is_pause_key(char key) { return key == 'P' || key == 'p'; }
// The stop and pause rule for one key byte; other bytes leave the request
// as it is.
void door_note_display_key(uint8_t byte);
// How long the door may wait before the kernel has anything to do: the
// kernel's times count in whole seconds of the steady clock, so until the
// next second begins; one timer tick while an application's kernel_hook is
// installed, which may want to run more often.
int door_kernel_quiet_ms();
// Asks the kernel to redraw the status line's changing fields at its next run.
void door_request_status_refresh();

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::door_kernel;
using vesk::door_kernel_running;
using vesk::door_display_stop;
using vesk::door_display_pause;
using vesk::door_take_display_request;
using vesk::door_clear_display_request;
using vesk::door_is_stop_key;
using vesk::door_is_pause_key;
using vesk::door_note_display_key;
using vesk::door_kernel_quiet_ms;
using vesk::door_request_status_refresh;
// End of the public names.
