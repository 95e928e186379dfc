// The door's configuration file of keywords, and the custom drop file it
// may describe.
#pragma once

#include <cstdint>

#include "door/control.h"

namespace vesk {

// The built-in configuration reader for config_reader: reads the file
// config_file_name names (47 keywords, a custom drop-file description) and
// re-enters door_init; a missing file sets last_error error_no_file.
extern "C" void door_read_config();
// Whether door_read_config would find a file by this name (as it stands, or
// its bare name).
bool door_config_file_exists(const char* name);
// The same, telling a name that is missing from one that is there but is
// not a plain file (a device, a FIFO), which is never read.
enum class ConfigFileState { plain, missing, not_plain };
ConfigFileState door_config_file_state(const char* name);

// The built-in configuration keywords, by index.
extern const char* const (&door_builtin_config_keywords)[door_config_keyword_count];
// The built-in keywords of a custom drop file's lines, by index.
extern const char* const (&door_builtin_custom_line_keywords)[door_custom_line_kind_count];

// A configuration value as the reader takes it: the first decimal number
// in the text, wrapping past 32 bits (0 when there is none).
uint32_t door_parse_number(const char* text);
// The hexadecimal number that starts at the text's first decimal digit
// (0 when there is none).
uint16_t door_parse_hex(const char* text);
// 1 for a value beginning (after blanks) with Y, T, G or 1 in either case,
// else 0.
uint8_t door_parse_bool(const char* text);

struct DoorTimeParts {
    uint16_t part[3];
    int count;
};
// Reads up to three numbers separated by ":", ".", "," or ";"; moves the
// position past what was read.
DoorTimeParts door_parse_time(const char** position);

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::door_read_config;
using vesk::door_config_file_exists;
using vesk::door_config_file_state;
using vesk::door_builtin_config_keywords;
using vesk::door_builtin_custom_line_keywords;
using vesk::door_parse_number;
using vesk::door_parse_hex;
using vesk::door_parse_bool;
using vesk::door_parse_time;
// End of the public names.
