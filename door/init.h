// Start-up of the door runtime.
#pragma once

// Starts the session: the configuration file through config_reader, the
// drop file, the line, the local screen and status line. Every runtime call
// runs it first when it has not run; a fatal error ends the program.
extern "C" void door_init();
// The second stage of start-up.
void door_init_finish();
// Notes the multitasker the door runs under (none on this host).
void door_detect_multitasker();
// Applies the locked line speed and the forced port, then opens the port.
void door_open_serial_port();

#include "door/control.h"
// The start-up guard that every runtime operation runs first.
inline void door_ensure_started()
{
    if (!door_rt.runtime_started) door_init();
}
