// Setting a terminal's mode in one system call. The C library's tcsetattr
// reads the mode before and after it sets it (to report a request the
// driver refused in full); the door keeps the mode it read itself, so where
// the C library's record is the kernel's, this hands it over directly.
#pragma once

#include <termios.h>

namespace vesk {

// Sets the mode of the terminal fd as tcsetattr(fd, when, &mode) would
// (TCSANOW, TCSADRAIN or TCSAFLUSH); false with errno when the driver
// refuses it.
bool terminal_set_mode(int fd, int when, const termios& mode);

}  // namespace vesk
