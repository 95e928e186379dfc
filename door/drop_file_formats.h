// The text drop-file formats, each one table of its lines used both to read
// the file and to write it back, so that what is read is what goes back.
#pragma once

#include <cstdint>
#include <string>

struct DosStream;

// The text formats by the name they were found under.
enum class TextFormat : uint8_t { dorinfo, chain, sfdoors, door_sys, callinfo, door32 };

// Reads the open file into the control block and keeps its lines for the
// write-back; true when every required line was there.
bool door_read_text_format(DosStream* stream, TextFormat format);
// The file to write back by info_type, lines ended by a line feed: a line
// the session did not change is given back as it was read, whole. False
// when info_type names no text format that is written back (nothing read,
// EXITINFO.BBS, or a format the door never rewrites).
bool door_format_write_back(std::string& out);
// Forgets the kept lines.
void door_forget_text_lines();
