// The session kernel and its hooks, the status line, page and chat, and
// running other programs.
#pragma once

#include "session/chat.h"
#include "session/kernel.h"
#include "session/spawn.h"
#include "session/status_line.h"
