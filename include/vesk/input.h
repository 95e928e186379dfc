// Keys from the caller and the sysop, line input, the words of a text and
// the saved screen state.
#pragma once

#include "term/input.h"
#include "term/screen_state.h"
#include "term/words.h"
