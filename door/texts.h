// The runtime's built-in texts: the messages the caller sees, the status
// line's rows and the titles of local boxes.
#pragma once

// Points every text field of the control block at its built-in text.
void door_set_builtin_texts();
