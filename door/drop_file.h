// The drop file the BBS wrote for the door: choosing it and reading it.
// EXITINFO.BBS beside it is door/exitinfo.h; the write-back at exit is
// door/drop_file_write.h.
#pragma once

#include <cstdint>
#include <string>

#include "door/control.h"

namespace vesk {

struct DosStream;

// What the drop-file search's listing of info_file_dir showed of
// EXITINFO.BBS, so that reading it needs no second look.
struct ExitinfoListing {
    bool listed = false;  // false: the directory was not listed, look for it
    bool present = false;
    char name[13] = "";   // the name as stored, when present
};

// Chooses and reads the drop file; true on success. exitinfo (may be null)
// gets what the search saw of EXITINFO.BBS beside it.
bool door_read_drop_file(ExitinfoListing* exitinfo = nullptr);
// When a DOOR32.SYS was read and DOOR_LINE is not set, its handle becomes
// the caller's line: telnet:N for a telnet socket, fd:N for a serial handle
// (a local session needs no line). Start-up calls it before the line opens.
void door_line_from_drop_file();
// Searches bbs_dir, the current directory and the directories of RA, QUICK,
// PCB and BBS for the names; the index of the chosen name, 0xFF for none.
// out_path and out_dir (may be null) hold at least 120 characters; out_dir
// gets the directory that held the file. When out_stream is given it gets
// the chosen file open for reading ("rb"), which the caller closes; exitinfo
// (may be null) gets what the listing of that directory showed of
// EXITINFO.BBS.
uint8_t door_find_info_file(const char* const* names, int count, char* out_path, char* out_dir,
                            DosStream** out_stream = nullptr, ExitinfoListing* exitinfo = nullptr);
// The newest of the names in one directory; the index, 0xFF for none.
// out_stream and exitinfo as for door_find_info_file; count is at most 15.
uint8_t door_search_dir(const char* const* names, int count, char* out_path, const char* dir,
                        DosStream** out_stream = nullptr, ExitinfoListing* exitinfo = nullptr);
// dir, a backslash unless dir ends with one, and name; just name when dir is
// empty. Cut to 255 characters, as a DOS path field holds.
std::string door_join_path(const char* dir, const char* name);
// True when text ends with ending, letters compared without regard to case.
bool door_ends_with(const char* text, const char* ending);

extern const char* const door_builtin_info_file_names[door_info_file_name_count];

}  // namespace vesk
