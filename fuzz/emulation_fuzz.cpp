// Fuzz target of the local emulation: the first byte picks the settings
// (display codes off, passing to the caller) and a chunk size; the rest is
// fed whole, then again in chunks, and both must leave the same screen with
// the cursor inside the window.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_session.h"

namespace {

std::vector<uint8_t> render(const uint8_t* data, size_t size, uint8_t flags, size_t chunk)
{
    fuzz_session_start();
    door.display_codes_off = flags & 1;
    const uint8_t pass = (flags >> 1) & 1;
    for (size_t at = 0; at < size; at += chunk)
        door_emulate_bytes(reinterpret_cast<const char*>(data) + at,
                           at + chunk < size ? chunk : size - at, pass);
    ScreenTextInfo info;
    screen_get_text_info(&info);
    if (info.cursor_column < 1 || info.cursor_column > 80 || info.cursor_row < 1 ||
        info.cursor_row > 23)
        std::abort();
    std::vector<uint8_t> shot(video_memory(), video_memory() + video_page_bytes);
    shot.push_back(info.cursor_column);
    shot.push_back(info.cursor_row);
    shot.push_back(info.attribute);
    return shot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const size_t chunk = data[1] % 16 + 1;
    const auto whole = render(data + 2, size - 2, flags, size);
    const auto split = render(data + 2, size - 2, flags, chunk);
    if (whole != split) std::abort();
    return 0;
}
