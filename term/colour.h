// Colour descriptions: words of the colour-word table separated by blanks,
// as "bright blue on cyan"; the first colour word is the foreground, the
// second the background.
#pragma once

#include <cstdint>

namespace vesk {

// The built-in colour words by index.
extern const char* const door_builtin_colour_names[12];

// The attribute a whole text describes.
extern "C" uint8_t door_parse_colour(const char* description);

// A description inside a longer text, as door_printf meets one: it stops at
// the end of the text or at the terminator character (0 = none), where end
// points.
struct ColourReading {
    uint8_t attribute;
    const char* end;
};
ColourReading door_read_colour(const char* description, char terminator);

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::door_builtin_colour_names;
using vesk::door_parse_colour;
using vesk::door_read_colour;
// End of the public names.
