// Start-up of the door runtime.
#pragma once

extern "C" void door_init();
// The second stage of start-up.
void door_init_finish();
void door_detect_multitasker();
// Applies the locked line speed and the forced port, then opens the port.
void door_open_serial_port();

#include "door/control.h"
// The start-up guard that every runtime operation runs first.
inline void door_ensure_started()
{
    if (!door_rt.runtime_started) door_init();
}
