// The drop file the BBS wrote for the door: choosing it and reading it.
#pragma once

#include <cstdint>

// Chooses and reads the drop file; true on success.
bool door_read_drop_file();
uint8_t door_find_info_file(const char* const* names, int count, char* out_path, char* out_dir);
uint8_t door_search_dir(const char* const* names, int count, char* out_path, const char* dir);
void door_read_exitinfo();
const char* door_join_path(const char* dir, const char* name);
bool door_ends_with(const char* text, const char* ending);

extern const char* const door_builtin_info_file_names[6];
