// A door's own header that has the name of one of the runtime's.
#pragma once

#define AUTHOR_CONTROL_PANEL 1

struct ControlPanel {
    int knobs;
};
