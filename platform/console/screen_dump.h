// Setting DOOR_SCREEN_DUMP names a file; on SIGUSR1 the door writes the 4000
// bytes of the local screen there (through a temporary file and a rename) at
// its next wait or kernel run.
#pragma once

namespace vesk {

// Installs the SIGUSR1 handler and lets the signal in (a request that
// waited while it was held back is then served); the first thing start-up
// does.
void screen_dump_install();
// Writes the dump when one was asked for.
void screen_dump_service();
// Writes the 4000 bytes of the local screen to path through path.tmp and a
// rename; returns whether the file was replaced.
bool screen_dump_write(const char* path);

}  // namespace vesk
