// Display files in the form that suits the caller's terminal. None is found
// yet: every request reports "file not found".
#include "term/display_file.h"

#include "door/init.h"

int16_t door_send_file(const char* base_name)
{
    (void)base_name;
    door_ensure_started();
    door.last_error = error_no_file;
    return 0;
}
