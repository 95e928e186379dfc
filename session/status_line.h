// The status line on rows 24 and 25 of the local screen: pages 0 to 8, the
// built-in layout (main page 0, help page 7; page 8 is off).
#pragma once

#include <cstdint>

void door_set_statusline(int8_t page);
// The built-in layout procedure.
void door_status_builtin_layout(uint8_t message);
// The page now shown, 0 to 8; 8 until start-up selects a page.
extern uint8_t status_page;
