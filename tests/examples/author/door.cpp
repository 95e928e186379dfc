// A door author's file built beside the installed package by the package
// test: its own door/control.h (include/door/control.h beside this file)
// comes first on its include path, and it defines names of its own that the
// runtime uses inside its namespace (a Clock, line_read, idle_wait ...),
// which neither clash at compile time nor at link time.
#include "door/control.h"

#include <vesk/bbsdata.h>
#include <vesk/vesk.h>

#include <cstring>

#ifndef AUTHOR_CONTROL_PANEL
#error "the door's own door/control.h was not the one included"
#endif

struct Clock {
    int ticks;
};
struct RecordFile {
    int records;
};
enum { error_no_file = 7 };

int line_read(char* buffer, int size)
{
    std::memset(buffer, 0, static_cast<size_t>(size));
    return 0;
}
void idle_wait() {}
bool keyboard_poll() { return false; }
int utf8_encode(unsigned code) { return static_cast<int>(code); }

int main(int argc, char**)
{
    ControlPanel panel{2};
    Clock clock{panel.knobs};
    RecordFile file{error_no_file};
    char buffer[4];
    idle_wait();
    // The runtime's start-up, linked in with every file it needs (and run
    // only when asked).
    if (argc > 9) door_init();
    door.user_time_left = clock.ticks + line_read(buffer, sizeof buffer) + keyboard_poll();
    return door.user_time_left == 2 && file.records == utf8_encode(7) ? 0 : 1;
}
