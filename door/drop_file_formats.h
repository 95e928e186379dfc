// The text drop-file formats, each one table of its lines used both to read
// the file and to write it back, so that what is read is what goes back.
#pragma once

#include <cstdint>
#include <string>

struct DosStream;

// The text formats by the name they were found under.
enum class TextFormat : uint8_t { dorinfo, chain, sfdoors, door_sys, callinfo, door32 };

// A drop file is never larger than this (1 MiB); a larger one is refused.
constexpr int32_t door_drop_file_limit = 1024 * 1024;
// True when the open file is no larger than door_drop_file_limit.
bool door_drop_file_fits(DosStream* stream);
// Reads the open file (binary) whole; false when it is larger than
// door_drop_file_limit.
bool door_read_whole_drop_file(DosStream* stream, std::string& bytes);
// Reads the open file (binary) into the control block and keeps its lines,
// each with its line end, and whatever follows the end-of-file mark
// (Ctrl-Z), for the write-back; true when every required line was there. A
// file larger than door_drop_file_limit or with a line longer than 64 KiB
// is refused.
bool door_read_text_format(DosStream* stream, TextFormat format);
// The bytes to write back by info_type: a line the session did not change is
// given back as it was read, whole; each line keeps the line end it had and
// the end-of-file mark follows as it was. False
// when info_type names no text format that is written back (nothing read,
// EXITINFO.BBS, or a format the door never rewrites).
bool door_format_write_back(std::string& out);
// Forgets the kept lines.
void door_forget_text_lines();
