// The runtime's built-in texts: the messages the caller sees, the rows of
// the status line and the titles of local boxes.
#pragma once

namespace vesk {

// Points every text field of the control block at its built-in text
// (including a default status-line banner, which the application replaces).
void door_set_builtin_texts();

// The door's name for a log writer, stored when door_name is empty.
extern const char* const door_builtin_door_name;

}  // namespace vesk
