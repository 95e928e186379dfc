// Writing the drop file back at exit: EXITINFO.BBS by kind, then the text file.
#include "door/control.h"
#include "door/drop_file.h"
#include "door/exit.h"

void door_write_back_drop_file() {}
