// Fuzz target of the console socket's two readers: the attach client's
// parse of the door's messages (each update applied to a screen, so a span
// outside it shows) and the door's parse of a client's keys and its answer
// to a pause. Every message taken lies within the bytes, and a refused one
// ends the stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/console/console_protocol.h"
#include "platform/pc/video.h"

using namespace vesk;

namespace {

template <typename Parse, typename Take>
void read_stream(const uint8_t* data, size_t size, Parse parse, Take take)
{
    size_t at = 0;
    ConsoleMessage message;
    while (at < size) {
        long used = parse(data + at, size - at, message);
        if (used <= 0) return;
        if (static_cast<size_t>(used) > size - at) std::abort();
        take(message);
        at += static_cast<size_t>(used);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint8_t screen[video_page_bytes];
    read_stream(data, size, console_parse_from_door, [](const ConsoleMessage& m) {
        if (m.type == ConsoleMessageType::screen) std::memcpy(screen, m.bytes, video_page_bytes);
        if (m.type == ConsoleMessageType::update) {
            if (m.offset + size_t{m.length} > video_page_bytes) std::abort();
            std::memcpy(screen + m.offset, m.bytes, m.length);
        }
        if ((m.type == ConsoleMessageType::screen || m.type == ConsoleMessageType::cursor) &&
            (m.cursor.row >= video_rows || m.cursor.column >= video_columns))
            std::abort();
    });
    read_stream(data, size, console_parse_from_client, [](const ConsoleMessage& m) {
        if (m.type != ConsoleMessageType::key && m.type != ConsoleMessageType::pause) std::abort();
    });
    return 0;
}
