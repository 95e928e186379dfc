// Choosing the drop file and reading its text formats into the control block.
#include "door/drop_file.h"

#include "door/control.h"

const char* const door_builtin_info_file_names[6] = {
    "DORINFO1.DEF", "DORINFO1.DEF", "CHAIN.TXT", "SFDOORS.DAT", "DOOR.SYS", "CALLINFO.BBS",
};

bool door_read_drop_file() { return false; }
uint8_t door_find_info_file(const char* const*, int, char*, char*) { return 0xFF; }
uint8_t door_search_dir(const char* const*, int, char*, const char*) { return 0xFF; }
const char* door_join_path(const char*, const char* name) { return name; }
bool door_ends_with(const char*, const char*) { return false; }
