// The one control block of the process.
#include "door/control.h"

namespace vesk {

DoorControl door{};

}  // namespace vesk
