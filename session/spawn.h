// Running a child program with the door suspended.
#pragma once

#include <cstdint>

enum : uint8_t { door_spawn_wait = 0 };

int16_t door_spawn(uint8_t mode, const char* program, const char* const* arguments,
                   const char* const* environment);
