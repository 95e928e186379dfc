// A bare session: the runtime marked started in the control block without
// start-up (no configuration, no drop file, no line opened), for the test
// fixtures, the benchmarks and the fuzz targets. Header only, so that each
// of them builds it without the test library.
#pragma once

#include <cstdint>

#include "door/control.h"
#include "door/runtime.h"
#include "platform/host/clock.h"
#include "platform/pc/video.h"
#include "screen/screen.h"

using namespace vesk;

struct BareSession {
    // The key buffer's arrays, slots long; null leaves the buffer unset.
    uint8_t* keys = nullptr;
    uint8_t* sources = nullptr;
    uint16_t slots = 0;
    // The caller's line speed; 0 is a local session.
    uint32_t baud_rate = 0;
    uint8_t ansi = 0;
    // The local screen blank; and the door's window above the status line.
    bool screen = true;
    bool output_window = true;
    // The attribute the caller's terminal has is not known (-1), so that the
    // first colour is sent.
    bool attribute_unknown = true;
    // An hour left and no timed duty due within it (minute, status line).
    bool timers = true;
};

// Builds the session on a fresh runtime: call it after door_runtime_reset().
inline void bare_session_start(const BareSession& s)
{
    door_rt.runtime_started = 1;
    if (s.keys) {
        door.input_key_array = s.keys;
        door.input_source_array = s.sources;
        door.input_buffer_slots = s.slots;
    }
    if (s.screen) {
        video_reset();
        screen_init();
        if (s.output_window) screen_window_output();
    }
    door.baud_rate = s.baud_rate;
    door.remote_keys_enabled = s.baud_rate != 0;
    door.user_ansi = s.ansi;
    if (s.attribute_unknown) door.current_attribute = -1;
    if (s.timers) {
        const int64_t now = clock_steady_seconds();
        door.user_time_left = 60;
        door.last_activity_time = now;
        door.next_minute_time = now + 3600;
        door.next_status_time = now + 3600;
    }
}
