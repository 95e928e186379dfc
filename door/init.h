// Start-up of the door runtime.
#pragma once

namespace vesk {

// Starts the session: the configuration file through config_reader, the
// drop file, the line, the local screen and status line. Every runtime call
// runs it first when it has not run; a fatal error ends the program.
extern "C" void door_init();
// Applies the locked line speed and the forced port, then opens the port.
void door_open_serial_port();

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::door_init;
using vesk::door_open_serial_port;
// End of the public names.
