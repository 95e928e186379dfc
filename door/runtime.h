// The door runtime's own state that several of its modules share, and the
// reset that puts the whole runtime back to program start. Internal: not
// installed with the public headers.
#pragma once

#include <cstdint>
#include <string>

#include "door/control.h"
#include "door/drop_file_formats.h"
#include "door/init.h"

namespace vesk {

struct DosStream;

struct DoorRuntimeState {
    uint8_t runtime_started;
    uint8_t config_in_progress;
    uint8_t init_from_config;
    // Set once the part of start-up after the configuration reader runs, so
    // that a configuration reader which never re-enters door_init still gets
    // a started session.
    uint8_t session_set_up;
    int16_t config_node = -1;
    uint32_t locked_baud = 1;
    uint8_t forced_port = door_no_port;
    uint8_t exit_hook_pending = 1;
    // Start-up filled an empty sysop name in with door_default_sysop_name.
    uint8_t sysop_name_defaulted;
    // The start directory (host path, empty when not saved) and drive,
    // taken before DoorDir changes the directory.
    std::string saved_directory;
    int saved_drive = 2;
    DosStream* custom_info_stream;
    uint8_t exiting_from_hook;
    char personality_name[33];
    DoorPersonalityHook personality_hook;
    uint8_t initial_status_page;
    const char* info_file_names[door_info_file_name_count];
    uint8_t door32_comm_type = door32_comm_none;
    int32_t door32_handle;  // DOOR32.SYS line 2
    uint8_t* exitinfo_base_record;   // 644 bytes
    uint8_t* exitinfo_extension;     // 1017 bytes
    uint8_t* exitinfo_large_record;  // 2363 bytes
    // The drop file as opened, an absolute host path (empty when none was
    // read): the write-back goes there whatever the working directory is by
    // then.
    std::string info_file_host_path;
    // The text drop file as read, for the write-back.
    KeptDropFile drop_file;
};

extern DoorRuntimeState door_rt;

// The start-up guard that every runtime operation runs first.
inline void door_ensure_started()
{
    if (!door_rt.runtime_started) door_init();
}

// Puts the control block, the shared state and every module's own record
// (kernel, key buffer, emulator, log writer, EXITINFO.BBS's path) back to
// their program-start values. Tests use it to start each case from a fresh
// process image; it frees nothing.
void door_runtime_reset();

// The parts of door_runtime_reset, each in the module that owns the record:
// the kernel's state; the input buffer's indices (start-up allocates the
// arrays); the emulator, its saved cursor too; the log writer; the path of
// EXITINFO.BBS.
void door_kernel_reset();
void door_input_reset();
void door_emulation_reset_all();
void door_log_reset();
void door_exitinfo_reset();

}  // namespace vesk
