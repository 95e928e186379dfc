// The end of a door session: time settlement, drop-file write-back, hang-up,
// the screen put back, the port closed, the program ended.
#pragma once

#include <cstdint>

namespace vesk {

// Ends the session with the errorlevel (cause door_exit_normal); hang_up 1
// drops the line first.
extern "C" void door_exit(uint16_t errorlevel, uint8_t hang_up);
// The same for a cause of door/control.h's exit_cause values: the kernel's
// ends of a session.
void door_end_session(uint8_t cause, uint16_t errorlevel, uint8_t hang_up);
// The end-of-program handler start-up registers: a program that ends
// without door_exit ends its session here.
void door_exit_hook();

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::door_exit;
using vesk::door_end_session;
using vesk::door_exit_hook;
// End of the public names.
