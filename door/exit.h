// The end of a door session: time settlement, drop-file write-back, hang-up,
// the screen put back, the port closed, the program ended.
#pragma once

#include <cstdint>

void door_exit(uint16_t errorlevel, uint8_t hang_up);
void door_exit_hook();
