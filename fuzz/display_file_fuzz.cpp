// Fuzz target of display files: the first byte picks the caller's abilities,
// page pausing, display codes and a hotkey menu; the next bytes up to the
// first NUL are keys the caller types; the rest is the file, shown as
// FUZZ.ANS (or FUZZ.RIP with FUZZ.ANS as its companion). Whatever the keys
// ask, the caller then presses 'y' (yes at the prompt, a key of the hotkey
// menu), so no prompt waits for ever.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_session.h"
#include "term/display_file.h"

namespace {

bool write_file(const std::string& name, const uint8_t* data, size_t size)
{
    return fuzz_write_file(fuzz_directory + "/" + name, data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_make_directory();
    if (size < 1) return 0;
    fuzz_session_start();
    const uint8_t flags = data[0];
    door.user_ansi = 1;
    door.user_rip = (flags >> 0) & 1;
    door.page_pausing = (flags >> 1) & 1;
    door.display_codes_off = (flags >> 2) & 1;
    door.display_pause_allowed = door.display_stop_allowed = 1;
    door.user_screen_length = static_cast<uint16_t>((flags >> 4) * 3);
    door.text_page_prompt = "Continue? [Y/n/=]";
    door.text_sending_rip = "\xb4 Sending RIP File \xc3";
    door.page_yes_key = 'y';
    door.page_no_key = 'n';
    door.page_nonstop_key = '=';
    size_t at = 1;
    while (at < size && data[at] != 0) fuzz_line.inbound.push_back(data[at++]);
    if (at < size) ++at;
    // A 'y' at every kernel run once the typed keys are used up.
    door.kernel_hook = [] {
        if (fuzz_line.inbound.empty()) fuzz_line.inbound.push_back('y');
    };

    for (const char* name : {"FUZZ.ANS", "FUZZ.RIP"}) {
        std::error_code ignored;
        std::filesystem::remove(fuzz_directory + "/" + name, ignored);
    }
    if (!write_file("FUZZ.ANS", data + at, size - at)) return 0;
    if (door.user_rip && !write_file("FUZZ.RIP", data + at, size - at)) return 0;
    const std::string base = fuzz_directory + "/FUZZ";
    if (flags & 0x08)
        door_hotkey_menu(base.c_str(), "xyz", 1);
    else
        door_send_file(base.c_str());
    return 0;
}
