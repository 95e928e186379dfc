// Display files (.RIP, .AVT, .ANS, .ASC), hotkey menus, and the local
// emulation of the codes they hold.
#pragma once

#include "term/display_file.h"
#include "term/emulation.h"
