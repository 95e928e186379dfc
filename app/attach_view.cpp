// The door's messages taken into the attach client's view.
#include "app/attach_view.h"

#include <cstring>

namespace vesk {

// Each call appends to inbox, applies the whole messages at its front to the view in order, then
// drops the bytes used. The state between calls lives in view and inbox alone, so a message may
// arrive split over several calls. The flags broken, ended and handover_due stop the loop, and the
// caller reads them to decide what comes next.
void attach_take_bytes(DoorView& view, std::string& inbox, const char* bytes, size_t length)
{
    if (length > 0) inbox.append(bytes, length);
    // Taken after the append, which may move the string's storage.
    const auto* data = reinterpret_cast<const uint8_t*>(inbox.data());
    size_t at = 0;
    if (!view.version_seen && !inbox.empty()) {
        if (data[0] != console_protocol_version) {
            view.broken = true;
            return;
        }
        view.version_seen = true;
        at = 1;
    }
    ConsoleMessage m;
    while (!view.broken && !view.ended && !view.handover_due) {
        long used = console_parse_from_door(data + at, inbox.size() - at, m);
        // Zero means the message is not yet whole; its bytes wait in inbox.
        if (used == 0) break;
        // The door greets with the node, or refuses.
        if (used < 0 || (!view.greeted && m.type != ConsoleMessageType::node &&
                         m.type != ConsoleMessageType::refused)) {
            view.broken = true;
            break;
        }
        at += static_cast<size_t>(used);
        switch (m.type) {
        case ConsoleMessageType::node:
            view.greeted = true;
            view.node = m.number;
            view.caller = m.name;
            break;
        case ConsoleMessageType::keyboard: view.holds_keyboard = m.flag == 1; break;
        case ConsoleMessageType::screen:
            std::memcpy(view.cells, m.bytes, video_page_bytes);
            view.cursor = m.cursor;
            view.screen_seen = true;
            break;
        case ConsoleMessageType::update: std::memcpy(view.cells + m.offset, m.bytes, m.length); break;
        case ConsoleMessageType::cursor: view.cursor = m.cursor; break;
        case ConsoleMessageType::bell: view.bell = true; break;
        case ConsoleMessageType::refused:
            // A reason of 0 becomes -1, since 0 in refused means not refused.
            view.refused = m.flag ? m.flag : -1;
            view.ended = true;
            break;
        case ConsoleMessageType::end: view.ended = true; break;
        case ConsoleMessageType::pause:
        case ConsoleMessageType::resume:
            view.handover = m.type;
            view.handover_due = true;
            break;
        }
    }
    // With the version byte, a 10-byte message and 3 bytes of another, at is 11 and 3 bytes stay.
    inbox.erase(0, at);
}

}  // namespace vesk
