// Writing the drop file back at exit: EXITINFO.BBS by kind when it was read,
// else the text file by its format's table (CHAIN.TXT, SFDOORS.DAT, DOOR.SYS
// in both forms). DORINFOx.DEF, CALLINFO.BBS, DOOR32.SYS and the custom file
// are never rewritten. A file is replaced whole or not at all.
#include "door/drop_file_write.h"

#include <string>

#include "door/control.h"
#include "door/exitinfo.h"
#include "door/drop_file_formats.h"
#include "platform/file_replace.h"

bool door_write_back_drop_file(std::string* failure)
{
    std::string why;
    bool ok = door_write_back_exitinfo(&why);
    std::string text;
    if (door_format_write_back(text)) {
        // Back to the file that was read, whatever the working directory is now.
        const std::string& host = door_rt.info_file_host_path;
        std::string error;
        if (!(host.empty() ? dos_replace_file(door.info_file_path, text, false, error)
                           : dos_replace_host_file(host, text, false, error))) {
            ok = false;
            why = std::string("Unable to write back ") + door.info_file_path + " (" + error +
                  "); the old file is kept";
        }
    }
    door_forget_text_lines();
    if (!ok && failure) *failure = why;
    return ok;
}
