// The local screen's window, attribute and cursor, saved and put back.
#pragma once

extern "C" void door_save_screen_state();
extern "C" void door_restore_screen_state();
