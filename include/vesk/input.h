// Keys from the caller and the sysop, and line input.
#pragma once

#include "term/input.h"
