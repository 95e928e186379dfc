// The runtime's built-in texts.
#include "door/texts.h"

#include "door/control.h"

void door_set_builtin_texts() {}
