// Start-up of the door runtime.
#include "door/init.h"

void door_init() {}
void door_init_finish() {}
void door_detect_multitasker() {}
