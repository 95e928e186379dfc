// The end of a door session.
#include "door/exit.h"

void door_exit(uint16_t, uint8_t) {}
void door_exit_hook() {}
