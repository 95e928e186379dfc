// Fuzz target of the caller's input path: bytes from a telnet client go
// through the telnet filter (which may have asked for the terminal type)
// and then the UTF-8 decoder. Never more data than bytes, never a reply
// without end, and the same bytes split over two reads (at a point the
// first byte picks) give the same data and replies as in one read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/host/charset.h"
#include "platform/host/telnet.h"

using namespace vesk;

namespace {

struct Result {
    std::string data, reply, terminal_type;
};

Result run(const uint8_t* bytes, size_t size, size_t cut, bool ask)
{
    TelnetFilter filter;
    Utf8Decoder decoder;
    Result result;
    if (ask) filter.ask_terminal_type();
    for (size_t part = 0; part < 2; ++part) {
        const uint8_t* from = part == 0 ? bytes : bytes + cut;
        size_t length = part == 0 ? cut : size - cut;
        for (char c : filter.take(from, length, result.reply)) {
            int byte = decoder.take(uint8_t(c));
            if (byte > 0xFF) std::abort();
            if (byte >= 0) result.data.push_back(char(byte));
        }
    }
    result.terminal_type = filter.terminal_type();
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool ask = size > 0 && (data[0] & 1);
    Result whole = run(data, size, size, ask);
    if (whole.data.size() > size || whole.terminal_type.size() > 40) std::abort();
    // Each negotiation of 3 bytes gets at most one answer of 3 (or 6) bytes.
    if (whole.reply.size() > 2 * size + 6) std::abort();
    size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    Result split = run(data, size, cut, ask);
    if (split.data != whole.data || split.reply != whole.reply ||
        split.terminal_type != whole.terminal_type)
        std::abort();
    return 0;
}
