// The one control block of the process and the runtime's private state.
#include "door/control.h"

#include <cstring>

DoorControl door{};
DoorRuntimeState door_rt{};

void door_control_reset()
{
    std::memset(&door, 0, sizeof door);
    door_rt = DoorRuntimeState{};
}
