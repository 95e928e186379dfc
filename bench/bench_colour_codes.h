// Colour codes in the door's text switched on as a configured door has them:
// ` before a colour name and @ before an attribute, with the built-in names.
#pragma once

#include "door/control.h"
#include "term/colour.h"

#include <cstring>

using namespace vesk;

inline void bench_colour_codes()
{
    door.colour_code_char = '`';
    door.attrib_code_char = '@';
    for (int i = 0; i < door_colour_word_count; ++i)
        std::strcpy(door.colour_names[i], door_builtin_colour_names[i]);
}
