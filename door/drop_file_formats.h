// The text drop-file formats, each one table of its lines used both to read
// the file and to write it back, so that what is read is what goes back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

struct DosStream;

struct DropFileTable;

// A line as text mode reads it (its line feed kept, a CR before it taken
// out), the line end it had in the file ("\r\n", "\n", or none for a last
// line without one), and what its row would have written right after
// reading.
struct KeptLine {
    std::string line;
    std::string ending;
    std::string as_read;
    std::string passed_over;  // the lines of a list before it, as written
};

// How DOOR.SYS line 5 gave the speed: a number, "N" (the speed of line 2)
// or "Y" (19200). The write-back gives it the same way.
enum class DoorSysSpeed : uint8_t { number, line_2, fixed };

// A text drop file as read, kept for the write-back.
struct KeptDropFile {
    std::vector<KeptLine> lines;
    // What followed the text: the end-of-file mark (Ctrl-Z) and anything
    // after it.
    std::string tail;
    // The format's table; null when nothing is written back.
    const DropFileTable* table = nullptr;
    DoorSysSpeed speed = DoorSysSpeed::number;
};

// The text formats by the name they were found under.
enum class TextFormat : uint8_t { dorinfo, chain, sfdoors, door_sys, callinfo, door32 };

// A drop file is never larger than this (1 MiB); a larger one is refused.
constexpr int32_t door_drop_file_limit = 1024 * 1024;
// True when the file was no larger than door_drop_file_limit when it was
// opened: for a stream just opened.
bool door_drop_file_fits(DosStream* stream);
// Reads the open file (binary) whole; false when it is larger than
// door_drop_file_limit.
bool door_read_whole_drop_file(DosStream* stream, std::string& bytes);
// Reads the open file (binary) into the control block and keeps its lines in file,
// each with its line end, and whatever follows the end-of-file mark
// (Ctrl-Z), for the write-back; true when every required line was there. A
// file larger than door_drop_file_limit or with a line longer than 64 KiB
// is refused.
bool door_read_text_format(DosStream* stream, TextFormat format, KeptDropFile& file);
// The bytes to write back of the file as kept, by info_type: a line the session did not change is
// given back as it was read, whole; each line keeps the line end it had and
// the end-of-file mark follows as it was. False
// when info_type names no text format that is written back (nothing read,
// EXITINFO.BBS, or a format the door never rewrites).
bool door_format_write_back(const KeptDropFile& file, std::string& out);

}  // namespace vesk
