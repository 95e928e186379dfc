// The end of a door session: time settlement, drop-file write-back, hang-up,
// the screen put back, the port closed, the program ended.
#pragma once

#include <cstdint>
#include <string>

void door_exit(uint16_t errorlevel, uint8_t hang_up);
void door_exit_hook();

// Writes the drop file back by info_type (EXITINFO.BBS and the text files),
// each file whole or not at all. False when a file could not be written
// (the old one is kept); failure then gets one line that says so.
bool door_write_back_drop_file(std::string* failure = nullptr);
