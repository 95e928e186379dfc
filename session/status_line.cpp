// The status line on the bottom two rows of the local screen.
#include "session/status_line.h"

uint8_t status_page = 8;

void door_set_statusline(int8_t) {}
void door_status_builtin_layout(uint8_t) {}
