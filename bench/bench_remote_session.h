// A remote ANSI session at 115200 BPS set up directly in the control block
// for the benchmarks that run the door side in a forked process, on the
// line that DOOR_LINE names.
#pragma once

#include "door/control.h"
#include "door/runtime.h"
#include "platform/host/clock.h"
#include "platform/pc/video.h"
#include "session/kernel.h"
#include "tests/support/bare_session.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace vesk;

inline void bench_remote_session(const std::string& line)
{
    setenv("DOOR_LINE", line.c_str(), 1);
    static uint8_t keys[256], sources[256];
    door_runtime_reset();
    video_reset();
    bare_session_start({.keys = keys, .sources = sources, .slots = 256,
                        .baud_rate = 115200, .ansi = 1, .screen = false});
}
