// The waits of the driver's two ways, through the hooks the runtime
// installed (serial_install_waits).
#pragma once

#include <cstdint>

namespace vesk {

// One run of the session kernel.
void serial_run_kernel();
// One release of the time slice.
void serial_release_slice();

// A wait for room to send: each round runs the kernel and, while there is
// still no room, gives up the time slice. Inside a kernel run the wait
// ends after serial_held_wait_ms.
class RoomWait {
public:
    RoomWait();
    // One round; false once the wait has lasted as long as it may (the
    // sender then drops the rest).
    bool round(bool (*has_room)());

private:
    int64_t until_ms_ = -1;  // -1: no end
};

}  // namespace vesk
