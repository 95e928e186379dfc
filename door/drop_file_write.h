// Writing the drop file back at exit, in the form it was read.
#pragma once

#include <string>

namespace vesk {

// Writes the drop file back by info_type (EXITINFO.BBS and the text files),
// each file whole or not at all. False when a file could not be written
// (the old one is kept); said then gets one line that says so. A file
// rewritten in place (no temporary file could take its place) is written,
// and said gets a line that says that and why.
bool door_write_back_drop_file(std::string* said = nullptr);

}  // namespace vesk
