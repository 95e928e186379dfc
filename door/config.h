// The door's configuration file of keywords, and the custom drop file it
// may describe.
#pragma once

#include <cstdint>

void door_read_config();

extern const char* const door_builtin_config_keywords[47];
extern const char* const door_builtin_custom_line_keywords[25];

uint32_t door_parse_number(const char* text);
uint16_t door_parse_hex(const char* text);
uint8_t door_parse_bool(const char* text);

struct DoorTimeParts {
    uint16_t part[3];
    int count;
};
// Reads up to three numbers separated by ":", ".", "," or ";"; moves the
// position past what was read.
DoorTimeParts door_parse_time(const char** position);
