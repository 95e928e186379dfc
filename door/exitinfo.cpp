// EXITINFO.BBS: reading its four sizes into the control block and writing
// them back.
#include "door/control.h"
#include "door/drop_file.h"

int32_t door_file_size(DosStream*) { return -1; }
void pstring_to_text(char* dest, size_t dest_size, const uint8_t*, size_t) { if (dest_size) dest[0] = 0; }
void text_to_pstring(uint8_t* field, size_t, const char*) { field[0] = 0; }
void door_read_exitinfo() {}
