// Writing the drop file back at exit: EXITINFO.BBS by kind when it was read,
// else the text file by its format's table (CHAIN.TXT, SFDOORS.DAT, DOOR.SYS
// in both forms). DORINFOx.DEF, CALLINFO.BBS, DOOR32.SYS and the custom file
// are never rewritten. A file is replaced whole or not at all.
#include "door/drop_file_write.h"

#include <string>

#include "door/control.h"
#include "door/drop_file.h"
#include "door/exitinfo.h"
#include "door/drop_file_formats.h"
#include "door/runtime.h"
#include "platform/dos/file_replace.h"

namespace vesk {

namespace {

std::string in_place_line(const char* path, const std::string& why)
{
    return std::string("Wrote back ") + path + " in place (" + why + ")";
}

}  // namespace

bool door_write_back_drop_file(std::string* said)
{
    std::string why, note;
    bool ok = door_write_back_exitinfo(&why, &note);
    if (!note.empty()) why = in_place_line(door_join_path(door.info_file_dir, "EXITINFO.BBS").c_str(), note);
    std::string text;
    if (door_format_write_back(door_rt.drop_file, text)) {
        // Back to the file that was read, whatever the working directory is now.
        const std::string& host = door_rt.info_file_host_path;
        std::string error;
        if (!(host.empty() ? dos_replace_file(door.info_file_path, text, false, error, &note)
                           : dos_replace_host_file(host, text, false, error, &note))) {
            ok = false;
            why = std::string("Unable to write back ") + door.info_file_path + " (" + error +
                  "); the old file is kept";
        } else if (!note.empty()) {
            why = in_place_line(door.info_file_path, note);
        }
    }
    door_rt.drop_file = KeptDropFile{};
    if (said) *said = why;
    return ok;
}

}  // namespace vesk
