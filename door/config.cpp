// The door's configuration file.
#include "door/config.h"

const char* const door_builtin_config_keywords[47] = {};
const char* const door_builtin_custom_line_keywords[25] = {};

void door_read_config() {}
uint32_t door_parse_number(const char*) { return 0; }
uint16_t door_parse_hex(const char*) { return 0; }
uint8_t door_parse_bool(const char*) { return 0; }
DoorTimeParts door_parse_time(const char**) { return {}; }
