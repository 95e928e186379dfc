// The activity log's hook points and built-in texts. This program installs
// no log writer.
#pragma once

#include <cstdint>

extern void (*door_log_write)(uint16_t message);
extern void (*door_log_close)(uint16_t errorlevel);
// A line of the door's own (a drop file that could not be written back).
extern void (*door_log_text)(const char* text);
extern const char* const door_builtin_log_messages[14];
