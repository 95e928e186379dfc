// Text to the caller and the local screen, with backtick colour codes sent
// as ANSI or AVATAR sequences.
#pragma once

#include "term/colour.h"
#include "term/output.h"
