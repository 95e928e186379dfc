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

namespace {

std::string directory;
char* slots[door_line_slot_count];

void set_up_once()
{
    if (!directory.empty()) return;
    char pattern[] = "/tmp/vesk-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    directory = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    });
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
    std::snprintf(door.bbs_dir, sizeof door.bbs_dir, "%s", directory.c_str());
}

bool write_input(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_up_once();
    const std::string name = FUZZ_FILE_NAME;
    fresh_control();
    if (name == "EXITINFO.BBS") {
        if (!write_input(directory + "/EXITINFO.BBS", data, size)) return 0;
        door.info_type = info_door_sys;
        std::snprintf(door.info_file_dir, sizeof door.info_file_dir, "%s", directory.c_str());
        std::snprintf(door.info_file_path, sizeof door.info_file_path, "%s/none", directory.c_str());
        door_read_exitinfo();
    } else {
        if (!write_input(directory + "/" + name, data, size)) return 0;
        if (!door_read_drop_file()) return 0;
        door_read_exitinfo();
    }
    door_write_back_drop_file();
    return 0;
}
