// Releasing the time slice: the door blocks in poll on the sysop's console
// and the caller's line for at most one timer tick, so an idle door uses no
// processor time and a key wakes it at once. Each wait also presents the
// local screen and serves a pending screen dump.
#pragma once

// Registers a descriptor whose input ends an idle wait (the console, the line).
void idle_add_source(int fd);
void idle_remove_source(int fd);

// One release of the time slice.
void idle_wait();
