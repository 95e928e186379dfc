// The session kernel: the housekeeping step run from every wait and output.
#pragma once

#include <cstdint>

void door_kernel();

// The display file's stop and pause request: 0, 's' or 'p'.
extern char display_request;
// Asks the kernel to redraw the status line's changing fields at its next run.
void door_request_status_refresh();
// Puts the kernel's private state back to its program-start values (tests).
void door_kernel_reset();
