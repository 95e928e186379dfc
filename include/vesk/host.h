// The host services a door calls itself: DOS files with sharing modes and
// region locks, DOS paths and the host paths they name, fixed texts, the
// clock, and the end of the program.
#pragma once

#include "platform/host/clock.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/host/fixed_text.h"
#include "platform/host/process.h"
