// Words of a text, for start-up and applications.
#pragma once

namespace vesk {

// Copies the text up to its first space into out; returns out.
char* door_first_word(const char* text, char* out);
// The text after its first word and the spaces that follow it.
const char* door_skip_word(const char* text);
// In each run between spaces the first letter a capital and the others small
// letters; one line feed at the end is removed.
void door_proper_name(char* text);

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::door_first_word;
using vesk::door_skip_word;
using vesk::door_proper_name;
// End of the public names.
