// The local screen's window, attribute and cursor, saved and put back.
#pragma once

namespace vesk {

// Saves the local window, attribute and cursor (one record: a second save
// overwrites the first).
extern "C" void door_save_screen_state();
// Puts back what door_save_screen_state saved.
extern "C" void door_restore_screen_state();

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::door_save_screen_state;
using vesk::door_restore_screen_state;
// End of the public names.
