// Fuzz target of the line editor, door_input_str: the first three bytes are
// the length limit and the lowest and highest character, the fourth says
// how the keys come (bit 0: pasted, all at once; else typed, one at every
// kernel run); the rest are the keys, then Enter. The line and what the caller sees equal
// a small model: Enter ends the line; Backspace or DEL with characters on
// the line erases one ("\b \b"); a key outside the range, or any key once the
// line is full, is ignored; any other key (the stop and pause keys and the
// hot keys among them, Backspace on an empty line too) is echoed and
// stored.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_session.h"

namespace {

struct Model {
    std::string line, echo;
};

Model model(const uint8_t* keys, size_t size, size_t limit, uint8_t lowest, uint8_t highest)
{
    Model m;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t key = keys[i];
        if (key == 13) break;
        if ((key == 8 || key == 127) && !m.line.empty()) {
            m.line.pop_back();
            m.echo += "\b \b";
        } else if (key >= lowest && key <= highest && m.line.size() < limit) {
            m.line += char(key);
            if (key != 0) m.echo += char(key);  // the echo is a text: a NUL shows nothing
        }
    }
    m.echo += "\n\r";
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    fuzz_session_start();
    const size_t limit = data[0];
    const uint8_t lowest = data[1], highest = data[2];
    // Typed keys come one at every kernel run; Enter once they are used up.
    static const uint8_t* next;
    static const uint8_t* end;
    next = data + 4;
    end = data + size;
    if (data[3] & 1) {
        fuzz_line.inbound.assign(next, end);
        next = end;
    }
    door.kernel_hook = [] {
        if (fuzz_line.inbound.empty()) fuzz_line.inbound.push_back(next < end ? *next++ : 13);
    };
    // Exactly the room the limit needs, so that a byte written past it is
    // found.
    std::vector<char> buffer(limit + 1, '\x55');
    door_input_str(buffer.data(), uint16_t(limit), lowest, highest);
    const Model expected = model(data + 4, size - 4, limit, lowest, highest);
    const size_t n = expected.line.size();
    if (buffer[n] != '\0' || std::memcmp(buffer.data(), expected.line.data(), n) != 0)
        fuzz_fail("the line differs from the model's");
    if (fuzz_line.sent != expected.echo) fuzz_fail("the echo differs from the model's");
    return 0;
}
