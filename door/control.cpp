// The one control block of the process.
#include "door/control.h"

DoorControl door{};
