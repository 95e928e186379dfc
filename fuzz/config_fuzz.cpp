// Fuzz target of the configuration file: the input becomes the file in a
// temporary directory made once, and a fresh control block reads it through
// the whole start-up (no drop file, no console, a line that swallows what is
// sent), then ends the session without ending the program.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "door/config.h"
#include "door/exit.h"
#include "door/init.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_session.h"

namespace {

std::string config_path;
std::string started_in;  // libFuzzer's own paths are relative to it

void set_up_once()
{
    if (!fuzz_make_directory()) return;
    config_path = fuzz_directory + "/VESK.CFG";
    started_in = std::filesystem::current_path().string();
    for (const char* name : {"RA", "QUICK", "PCB", "BBS", "TASK", "DOOR_LINE", "DOOR_SCREEN_DUMP"})
        unsetenv(name);
    setenv("DOOR_CONSOLE", "none", 1);
    clock_install(&fuzz_clock);
    serial_install_device(&fuzz_line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_up_once();
    // In the temporary directory for the run: the bare name and the custom
    // drop file are sought there.
    if (chdir(fuzz_directory.c_str()) != 0) std::abort();
    if (!fuzz_write_file(config_path, data, size)) {
        if (chdir(started_in.c_str()) != 0) std::abort();
        return 0;
    }
    std::free(door.input_key_array);
    std::free(door.input_source_array);
    door_control_reset();
    door_rt.exit_hook_pending = 0;  // the program never ends through it here
    door.disable_flags = 1;         // no drop file: the configuration alone
    door.config_reader = door_read_config;
    door.config_file_name = config_path.c_str();
    door_init();
    door.exit_no_terminate = 1;
    door_exit(0, 0);
    if (chdir(started_in.c_str()) != 0) std::abort();
    return 0;
}
