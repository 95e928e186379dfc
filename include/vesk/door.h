// The door session: the control block, start-up, the configuration file, the
// exit with its drop-file write-back, and the activity log's settings.
#pragma once

#include "door/config.h"
#include "door/control.h"
#include "door/exit.h"
#include "door/init.h"
#include "door/log.h"
