// Replacing a file whole: the new bytes go to a temporary file beside it,
// which is then renamed over it, so that a reader, a full disk or a process
// killed halfway only ever finds the old file or the new one.
#pragma once

#include <string>

namespace vesk {

// Makes bytes the file's new content. With keep_rest, the old file's bytes
// past the new ones follow them (a record rewritten at the start of a longer
// file). Bytes the file already holds are not written again.
//
// The replaced file keeps its access rights exactly: its ACL (or, where the
// file system keeps none, its mode bits), owner and group. A symbolic link
// is followed and its target replaced, so the link stays. A file that may
// not be written (no write permission, or read-only for everyone) is not
// replaced. Where no temporary file can be made beside it (a directory the
// process may not write) or the new one could not keep the old one's owner,
// the file is rewritten in place instead, and note (may be null) says why.
// Signals are held until the replacement is done; temporary files of this
// name left by a process killed while it wrote (older than a minute and held
// by no process) are removed. The directory is synced after the rename.
//
// On failure the old file is untouched, no temporary file is left, and error
// says what failed.
bool dos_replace_file(const char* dos_path, const std::string& bytes, bool keep_rest, std::string& error,
                      std::string* note = nullptr);
// The same for a host path taken as it stands (no drive mapping, no case
// matching): a file whose host path was taken when it was read.
bool dos_replace_host_file(const std::string& host_path, const std::string& bytes, bool keep_rest,
                           std::string& error, std::string* note = nullptr);

}  // namespace vesk
