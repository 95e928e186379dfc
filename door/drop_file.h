// The drop file the BBS wrote for the door: choosing it and reading it, and
// EXITINFO.BBS beside it. The write-back at exit is door_write_back_drop_file
// (door/exit.h).
#pragma once

#include <cstddef>
#include <cstdint>

struct DosStream;

// Chooses and reads the drop file; true on success.
bool door_read_drop_file();
// Searches bbs_dir, the current directory and the directories of RA, QUICK,
// PCB and BBS for the names; the index of the chosen name, 0xFF for none.
// out_path and out_dir (may be null) hold at least 120 characters; out_dir
// gets the directory that held the file.
uint8_t door_find_info_file(const char* const* names, int count, char* out_path, char* out_dir);
// The newest of the names in one directory; the index, 0xFF for none.
uint8_t door_search_dir(const char* const* names, int count, char* out_path, const char* dir);
// Reads EXITINFO.BBS from info_file_dir when it is there.
void door_read_exitinfo();
// Writes EXITINFO.BBS back by info_type when it was read, then frees its
// buffers.
void door_write_back_exitinfo();
// dir, a backslash unless dir ends with one, and name; just name when dir is
// empty. One static buffer, valid until the next call.
const char* door_join_path(const char* dir, const char* name);
// True when text ends with ending, letters compared without regard to case.
bool door_ends_with(const char* text, const char* ending);
// Length of the open file; the position stays where it was.
int32_t door_file_size(DosStream* stream);

// Length-prefixed texts of EXITINFO.BBS: one length byte, then n characters.
// Reading gives an empty text when the length byte exceeds n.
void pstring_to_text(char* dest, size_t dest_size, const uint8_t* field, size_t n);
// Stores min(length, n) and that many characters.
void text_to_pstring(uint8_t* field, size_t n, const char* text);

extern const char* const door_builtin_info_file_names[6];

// Sizes of the EXITINFO.BBS records and buffers.
constexpr int exitinfo_min_size = 452;
constexpr int exitinfo_base_size = 476;
constexpr int exitinfo_names_size = 644;
constexpr int exitinfo_extended_size = 1493;
constexpr int exitinfo_extension_size = 1017;
constexpr int exitinfo_large_size = 2363;
