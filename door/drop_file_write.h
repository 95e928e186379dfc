// Writing the drop file back at exit, in the form it was read.
#pragma once

#include <string>

// Writes the drop file back by info_type (EXITINFO.BBS and the text files),
// each file whole or not at all. False when a file could not be written
// (the old one is kept); failure then gets one line that says so.
bool door_write_back_drop_file(std::string* failure = nullptr);
