// The drop file the BBS wrote for the door: choosing it and reading it.
// EXITINFO.BBS beside it is door/exitinfo.h; the write-back at exit is
// door/drop_file_write.h.
#pragma once

#include <cstdint>

#include "door/control.h"

// Chooses and reads the drop file; true on success.
bool door_read_drop_file();
// When a DOOR32.SYS was read and DOOR_LINE is not set, its handle becomes
// the caller's line: telnet:N for a telnet socket, fd:N for a serial handle
// (a local session needs no line). Start-up calls it before the line opens.
void door_line_from_drop_file();
// Searches bbs_dir, the current directory and the directories of RA, QUICK,
// PCB and BBS for the names; the index of the chosen name, 0xFF for none.
// out_path and out_dir (may be null) hold at least 120 characters; out_dir
// gets the directory that held the file.
uint8_t door_find_info_file(const char* const* names, int count, char* out_path, char* out_dir);
// The newest of the names in one directory; the index, 0xFF for none.
uint8_t door_search_dir(const char* const* names, int count, char* out_path, const char* dir);
// dir, a backslash unless dir ends with one, and name; just name when dir is
// empty. One static buffer, valid until the next call.
const char* door_join_path(const char* dir, const char* name);
// True when text ends with ending, letters compared without regard to case.
bool door_ends_with(const char* text, const char* ending);

extern const char* const door_builtin_info_file_names[door_info_file_name_count];
