// The activity log's hooks and texts.
#include "door/log.h"

void (*door_log_write)(uint16_t message) = nullptr;
void (*door_log_close)(uint16_t errorlevel) = nullptr;
const char* const door_builtin_log_messages[14] = {};
