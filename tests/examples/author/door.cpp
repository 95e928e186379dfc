// A door author's file built beside the installed package by the package
// test: its own door/control.h (include/door/control.h beside this file)
// comes first on its include path.
#include "door/control.h"

#include <vesk/vesk.h>

using namespace vesk;

#ifndef AUTHOR_CONTROL_PANEL
#error "the door's own door/control.h was not the one included"
#endif

int main()
{
    ControlPanel panel{2};
    door.user_time_left = panel.knobs;
    return door.user_time_left == 2 ? 0 : 1;
}
