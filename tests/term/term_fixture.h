// The term tests' session: the shared session fixture made remote over the
// fake line at 9600 BPS, with the colour-code characters and words set, no
// inactivity timeout and no minute or status due for an hour, the kernel's
// messages shown as output, and kernel runs counted through kernel_hook.
#pragma once

#include "door/control.h"
#include "platform/host/clock.h"
#include "platform/pc/video.h"
#include "screen/screen.h"
#include "session/kernel.h"
#include "term/colour.h"
#include "term/input.h"
#include "tests/support/session_fixture.h"

#include <cstring>
#include <string>

using namespace vesk;

class TermTest : public SessionTest {
protected:
    static inline int kernel_runs = 0;

    void SetUp() override
    {
        SessionTest::SetUp();
        use_remote_line();
        door.current_attribute = -1;
        door.attrib_code_char = '@';
        door.colour_code_char = '`';
        for (int i = 0; i < door_colour_word_count; ++i)
            std::strcpy(door.colour_names[i], door_builtin_colour_names[i]);
        door.inactivity_timeout = 0;
        door.next_minute_time = clock_seconds() + 3600;
        door.next_status_time = clock_seconds() + 3600;
        door.kernel_message_hook = nullptr;
        kernel_runs = 0;
        door.kernel_hook = [] { ++kernel_runs; };
    }
};
