// Display files (.RIP, .AVT, .ANS, .ASC) and hotkey menus.
#pragma once

#include "term/display_file.h"
