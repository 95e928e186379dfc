// The session kernel: one housekeeping run per call.
#include "session/kernel.h"

char display_request = 0;

void door_kernel() {}
void door_request_status_refresh() {}
void door_kernel_reset() {}
