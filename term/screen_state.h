// The local screen's window, attribute and cursor, saved and put back.
#pragma once

// Saves the local window, attribute and cursor (one record: a second save
// overwrites the first).
extern "C" void door_save_screen_state();
// Puts back what door_save_screen_state saved.
extern "C" void door_restore_screen_state();
