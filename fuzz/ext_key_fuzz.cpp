// Fuzz target of the caller's keys through door_get_ext_key: any bytes in
// the input buffer (up to its 255 keys) give at most one key each, every
// key a byte or a scan code times 256, and the calls end once the buffer is
// empty, on the fake clock.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_session.h"
#include "term/input.h"

using namespace vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_session_start();
    const size_t count = size < 255 ? size : 255;
    // The first byte picks the quiet time; bytes with the top bit set in
    // the second come from the sysop's keyboard.
    door.escape_quiet_ms = size > 0 ? data[0] : 0;
    const uint8_t local_mask = size > 1 ? data[1] : 0;
    for (size_t i = 0; i < count; ++i)
        door_buffer_key(data[i], (local_mask >> (i % 8)) & 1 && (local_mask & 0x80) ? 1 : 0);
    size_t keys = 0;
    for (;;) {
        const int key = door_get_ext_key(0);
        if (key == door_no_key) break;
        if (key < 0 || key > 0xFFFF || ((key & 0xFF) != 0 && key > 0xFF)) std::abort();
        if (++keys > count) std::abort();
    }
    return 0;
}
