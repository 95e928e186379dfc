// Terminals put back when the door is killed: SIGTERM and SIGHUP run every
// registered restorer (each must be async-signal-safe), then end the
// process as the signal would have. A handler the program already had is
// left in place.
#pragma once

void fatal_signal_add_restorer(void (*restore)());
