// Display files: NAME.RIP, NAME.AVT, NAME.ANS or NAME.ASC, whichever suits
// the caller's terminal.
#pragma once

#include <cstdint>

// Shows the display file of the base name; non-zero when one was shown.
int16_t door_send_file(const char* base_name);
