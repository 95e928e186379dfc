// Fuzz target of one drop-file reader (FUZZ_FILE_NAME): the input becomes the
// drop file in a temporary directory made once, a fresh control block reads
// it, and the write-back writes it again, as a session would.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "door/control.h"
#include "door/drop_file.h"
#include "door/exitinfo.h"
#include "door/drop_file_write.h"
#include "door/exit.h"
#include "fuzz/fuzz_files.h"

namespace {

char* slots[door_line_slot_count];

void set_up_once()
{
    if (!fuzz_make_directory()) return;
    for (char*& slot : slots) slot = static_cast<char*>(std::calloc(door_line_slot_size, 1));
    unsetenv("RA");
    unsetenv("QUICK");
    unsetenv("PCB");
    unsetenv("BBS");
}

void fresh_control()
{
    door_control_reset();
    for (int i = 0; i < door_line_slot_count; ++i) {
        slots[i][0] = '\0';
        door.line_slots[i] = slots[i];
    }
    door.node_number = 1;
    std::snprintf(door.bbs_dir, sizeof door.bbs_dir, "%s", fuzz_directory.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_up_once();
    const std::string name = FUZZ_FILE_NAME;
    fresh_control();
    if (name == "EXITINFO.BBS") {
        if (!fuzz_write_file(fuzz_directory + "/EXITINFO.BBS", data, size)) return 0;
        door.info_type = info_door_sys;
        std::snprintf(door.info_file_dir, sizeof door.info_file_dir, "%s", fuzz_directory.c_str());
        std::snprintf(door.info_file_path, sizeof door.info_file_path, "%s/none", fuzz_directory.c_str());
        door_read_exitinfo();
    } else {
        if (!fuzz_write_file(fuzz_directory + "/" + name, data, size)) return 0;
        if (!door_read_drop_file()) return 0;
        door_read_exitinfo();
    }
    door_write_back_drop_file();
    return 0;
}
