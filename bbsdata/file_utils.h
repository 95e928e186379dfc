// File utilities of the data library: a copy that keeps the source's date
// and time, and three small edits of a text in place.
#pragma once

namespace vesk {

// Copies the file in 61440-byte locked blocks, both files opened deny-write,
// and gives the copy the source's date and time. False when the copy could
// not be made whole (the destination keeps what was written so far).
bool bbs_copy_file(const char* source, const char* destination);

// Removes one line feed from the end of the text, if there is one.
char* bbs_strip_newline(char* text);
// Removes spaces from the end, then from the start, in place.
char* bbs_trim(char* text);
// In each run of characters between spaces: the first made a capital, the
// others small letters (letters a to z and A to Z only).
char* bbs_capitalise_words(char* text);

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::bbs_copy_file;
using vesk::bbs_strip_newline;
using vesk::bbs_trim;
using vesk::bbs_capitalise_words;
// End of the public names.
