// Fuzz target of vesk attach's view of the door: the bytes a door sends,
// taken as the client takes them, in pieces (the first byte gives two
// piece lengths that alternate), each pause or resume acted on before the
// rest is taken, as the client's loop does. The view equals a model that
// walks the whole stream at once with the protocol's parser: the version
// byte first, the greeting (or a refusal) as the first message, the
// screen with each later update on it, the cursor, the keyboard, a bell,
// the hand-overs in their order, and nothing taken after the end, a
// refusal or bytes that are not the protocol. A view that has ended takes
// no more bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/attach_view.h"
#include "fuzz/fuzz_files.h"

using namespace vesk;

namespace {

struct Seen {
    DoorView view;
    std::vector<ConsoleMessageType> handovers;
};

Seen model(const uint8_t* data, size_t size)
{
    Seen seen;
    DoorView& v = seen.view;
    if (size == 0) return seen;
    if (data[0] != console_protocol_version) {
        v.broken = true;
        return seen;
    }
    v.version_seen = true;
    ConsoleMessage m;
    for (size_t at = 1;;) {
        const long used = console_parse_from_door(data + at, size - at, m);
        if (used == 0) break;
        if (used < 0 || (!v.greeted && m.type != ConsoleMessageType::node && m.type != ConsoleMessageType::refused)) {
            v.broken = true;
            break;
        }
        at += size_t(used);
        if (m.type == ConsoleMessageType::node) {
            v.greeted = true;
            v.node = m.number;
            v.caller = m.name;
        } else if (m.type == ConsoleMessageType::keyboard) {
            v.holds_keyboard = m.flag == 1;
        } else if (m.type == ConsoleMessageType::screen) {
            std::memcpy(v.cells, m.bytes, sizeof v.cells);
            v.cursor = m.cursor;
            v.screen_seen = true;
        } else if (m.type == ConsoleMessageType::update) {
            if (m.offset + size_t(m.length) > sizeof v.cells) fuzz_fail("an update past the screen was taken");
            std::memcpy(v.cells + m.offset, m.bytes, m.length);
        } else if (m.type == ConsoleMessageType::cursor) {
            v.cursor = m.cursor;
        } else if (m.type == ConsoleMessageType::bell) {
            v.bell = true;
        } else if (m.type == ConsoleMessageType::pause || m.type == ConsoleMessageType::resume) {
            seen.handovers.push_back(m.type);
            v.handover = m.type;
        } else {
            if (m.type == ConsoleMessageType::refused) v.refused = m.flag ? m.flag : -1;
            v.ended = true;
            break;
        }
    }
    return seen;
}

void take(Seen& seen, std::string& inbox, const uint8_t* bytes, size_t length)
{
    attach_take_bytes(seen.view, inbox, reinterpret_cast<const char*>(bytes), length);
    while (seen.view.handover_due) {
        seen.view.handover_due = false;
        seen.handovers.push_back(seen.view.handover);
        attach_take_bytes(seen.view, inbox, nullptr, 0);
    }
}

void same(const Seen& got, const Seen& expected)
{
    const DoorView &a = got.view, &b = expected.view;
    if (a.version_seen != b.version_seen || a.broken != b.broken) fuzz_fail("broken or not");
    if (a.broken) return;  // what a broken view holds is of no use
    if (a.greeted != b.greeted || a.node != b.node || a.caller != b.caller) fuzz_fail("the greeting");
    if (a.screen_seen != b.screen_seen || std::memcmp(a.cells, b.cells, sizeof a.cells) != 0) fuzz_fail("the screen");
    if (a.cursor.row != b.cursor.row || a.cursor.column != b.cursor.column || a.cursor.shown != b.cursor.shown)
        fuzz_fail("the cursor");
    if (a.holds_keyboard != b.holds_keyboard || a.bell != b.bell) fuzz_fail("the keyboard or the bell");
    if (a.ended != b.ended || a.refused != b.refused) fuzz_fail("the end or the refusal");
    if (got.handovers != expected.handovers) fuzz_fail("the hand-overs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const size_t pieces[2] = {size_t(data[0] & 0x0F) + 1, size_t(data[0] >> 4) * 97 + 1};
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;
    const Seen expected = model(stream, length);

    Seen got;
    std::string inbox;
    for (size_t at = 0, i = 0; at < length; ++i) {
        const size_t n = std::min(pieces[i % 2], length - at);
        take(got, inbox, stream + at, n);
        at += n;
    }
    same(got, expected);

    if (got.view.ended) {
        Seen again = got;
        take(again, inbox, stream, length);
        same(again, got);
    }
    return 0;
}
