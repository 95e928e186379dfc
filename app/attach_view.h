// What the attach client knows of the door: the view its messages build
// (the greeting, the screen, the keyboard, a bell, a hand-over, the end).
#pragma once

#include "vesk/console.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk {

// What the client knows of the door.
struct DoorView {
    bool version_seen = false;
    bool greeted = false;  // the node message came
    uint16_t node = 0;
    std::string caller;
    bool screen_seen = false;
    uint8_t cells[video_page_bytes] = {};
    ConsoleCursor cursor;
    bool holds_keyboard = false;
    bool bell = false;
    bool ended = false;
    // A pause or resume to act on before the next message is taken.
    ConsoleMessageType handover = ConsoleMessageType::end;
    bool handover_due = false;
    int refused = 0;  // the reason, 0 while not refused
    bool broken = false;  // the door's bytes were not the protocol
};

// Takes the door's bytes into the view; inbox keeps a message not yet
// whole. The first byte must be the protocol's version and the first
// message the node's greeting (or a refusal); anything else breaks the
// view. Taking stops at the end or a refusal, and at a pause or resume,
// which the client acts on (clearing handover_due) before it calls again
// (with no bytes) for the rest.
void attach_take_bytes(DoorView& view, std::string& inbox, const char* bytes, size_t length);

}  // namespace vesk
