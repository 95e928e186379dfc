// The runtime's shared state and the reset of the whole runtime.
#include "door/runtime.h"

#include <cstring>

namespace vesk {

DoorRuntimeState door_rt{};

void door_runtime_reset()
{
    std::memset(&door, 0, sizeof door);
    door_rt = DoorRuntimeState{};
    door_kernel_reset();
    door_input_reset();
    door_emulation_reset_all();
    door_log_reset();
    door_exitinfo_reset();
}

}  // namespace vesk
