// The local screen's window, attribute and cursor, saved and put back.
#pragma once

void door_save_screen_state();
void door_restore_screen_state();
