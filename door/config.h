// The door's configuration file of keywords, and the custom drop file it
// may describe.
#pragma once

#include <cstdint>

extern "C" void door_read_config();
// Whether door_read_config would find a file by this name (as it stands, or
// its bare name).
bool door_config_file_exists(const char* name);
// The same, telling a name that is missing from one that is there but is
// not a plain file (a device, a FIFO), which is never read.
enum class ConfigFileState { plain, missing, not_plain };
ConfigFileState door_config_file_state(const char* name);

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

// The scanner of configuration lines, fed one byte at a time. A line counts
// up to 256 characters (the rest of a longer line is skipped up to its line
// feed) and ends at a carriage return, a ";" or a NUL; what follows is
// passed over. The keyword keeps its first 32 characters, upper-cased; the
// value loses its trailing blanks.
struct ConfigLineScanner {
    static constexpr int config_line_max = 256;
    enum State { leading, in_keyword, gap, in_value, skip, done };
    State state = leading;
    int keyword_length = 0;
    int value_length = 0;
    int line_length = 0;
    char keyword[33] = {};
    char value[config_line_max + 1] = {};

    void reset();
    // Takes one byte; true when a line feed completed a line with a keyword.
    bool feed(int byte);
    // Completes the line at the end of the file; true when it has a keyword.
    bool finish();
    // Whether bytes of an unfinished line are waiting.
    bool pending() const;
};
