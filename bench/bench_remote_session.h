// A remote ANSI session at 115200 BPS set up directly in the control block
// for the benchmarks that run the door side in a forked process, on the
// line that DOOR_LINE names.
#pragma once

#include "door/control.h"
#include "door/runtime.h"
#include "platform/clock.h"
#include "platform/video.h"
#include "session/kernel.h"

#include <cstdint>
#include <cstdlib>
#include <string>

inline void bench_remote_session(const std::string& line)
{
    setenv("DOOR_LINE", line.c_str(), 1);
    static uint8_t keys[256], sources[256];
    door_runtime_reset();
    video_reset();
    door_rt.runtime_started = 1;
    door.input_buffer_slots = 256;
    door.input_key_array = keys;
    door.input_source_array = sources;
    door.baud_rate = 115200;
    door.user_ansi = 1;
    door.current_attribute = -1;
    door.remote_keys_enabled = 1;
    door.user_time_left = 60;
    door.last_activity_time = clock_seconds();
    door.next_minute_time = clock_seconds() + 3600;
    door.next_status_time = clock_seconds() + 3600;
}
