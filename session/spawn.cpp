// Running a child program with the door suspended.
#include "session/spawn.h"

// Running children is not built yet: every call fails.
int16_t door_spawn(uint8_t, const char*, const char* const*, const char* const*)
{
    return -1;
}
