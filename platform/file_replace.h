// Replacing a file whole: the new bytes go to a temporary file beside it,
// which is then renamed over it, so that a reader, a full disk or a process
// killed halfway only ever finds the old file or the new one.
#pragma once

#include <string>

// Makes bytes the file's new content. With keep_rest, the old file's bytes
// past the new ones follow them (a record rewritten at the start of a longer
// file). The replaced file keeps its permission bits (and its owner where
// the process may set it); a symbolic link is followed and its target
// replaced, so the link stays. On failure the old file is untouched, no
// temporary file is left, and error says what failed.
bool dos_replace_file(const char* dos_path, const std::string& bytes, bool keep_rest, std::string& error);
// The same for a host path taken as it stands (no drive mapping, no case
// matching): a file whose host path was taken when it was read.
bool dos_replace_host_file(const std::string& host_path, const std::string& bytes, bool keep_rest,
                           std::string& error);
