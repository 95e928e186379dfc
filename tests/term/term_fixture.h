// A remote session set up directly in the control block, with the recording
// serial device as the caller's line and the fake clock: start-up is marked
// done so no test depends on it, and a kernel run finds nothing to do.
#pragma once

#include "door/control.h"
#include "platform/clock.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "session/kernel.h"
#include "term/colour.h"
#include "term/input.h"
#include "tests/serial/recording_serial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

class TermTest : public testing::Test {
protected:
    FakeClock clock;
    RecordingSerial line;
    uint8_t keys[256] = {};
    uint8_t sources[256] = {};
    static inline int kernel_runs = 0;

    void SetUp() override
    {
        door_control_reset();
        door_kernel_reset();
        door_input_reset();
        video_reset();
        clock_install(&clock);
        serial_install_device(&line);
        door_rt.runtime_started = 1;
        door.input_buffer_slots = 256;
        door.input_key_array = keys;
        door.input_source_array = sources;
        door.baud_rate = 9600;
        door.current_attribute = -1;
        door.attrib_code_char = '@';
        door.colour_code_char = '`';
        for (int i = 0; i < door_colour_word_count; ++i)
            std::strcpy(door.colour_names[i], door_builtin_colour_names[i]);
        door.remote_keys_enabled = 1;
        door.user_time_left = 60;
        door.next_minute_time = clock_seconds() + 3600;
        door.next_status_time = clock_seconds() + 3600;
        kernel_runs = 0;
        door.kernel_hook = [] { ++kernel_runs; };
        screen_init();
    }

    void TearDown() override
    {
        serial_install_device(nullptr);
        clock_install(nullptr);
        door_control_reset();
    }

    // The characters of a screen row (1-based), trailing blanks removed.
    static std::string row_text(int row)
    {
        const uint8_t* cells = video_memory() + (row - 1) * 160;
        std::string s;
        for (int c = 0; c < 80; ++c) s += static_cast<char>(cells[c * 2]);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    static uint8_t attribute_at(int column, int row)
    {
        return video_memory()[((row - 1) * 80 + column - 1) * 2 + 1];
    }
    static ScreenTextInfo text_info()
    {
        ScreenTextInfo info;
        screen_get_text_info(&info);
        return info;
    }
    void type(const std::string& keys_typed)
    {
        for (char ch : keys_typed) door_buffer_key(static_cast<uint8_t>(ch), 0);
    }
};
