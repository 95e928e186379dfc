// The console socket's messages: a parse of each direction that takes
// whole messages only and refuses anything else, and the encoders.
#include "platform/console/console_protocol.h"

#include "platform/pc/video.h"

namespace vesk {

namespace {

// Translates between console messages and bytes, keeping no state between calls. Each parser looks
// only at the front of the buffer, so a caller loops, moving on by the count returned and keeping
// the rest until more bytes arrive. The encoders only append, which lets several messages gather
// in one string and go out in one send. A message's layout is written once in its encoder and once
// in a parser, and the two must change together.
constexpr size_t screen_bytes = video_page_bytes;
// A span header costs 5 bytes: changes closer than that go as one span.
constexpr size_t span_gap = 5;

// Both bytes must already be known to be there. Building the value from single bytes makes it
// independent of the host's byte order and of alignment.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void put16(std::string& out, uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void put_cursor_bytes(std::string& out, ConsoleCursor cursor)
{
    out += static_cast<char>(cursor.row);
    out += static_cast<char>(cursor.column);
    out += static_cast<char>(cursor.shown ? 1 : 0);
}

// A cursor outside the screen, or a shown byte other than 0 and 1, is no
// cursor of a door.
bool get_cursor(const uint8_t* p, ConsoleCursor& cursor)
{
    if (p[0] >= video_rows || p[1] >= video_columns || p[2] > 1) return false;
    cursor.row = p[0];
    cursor.column = p[1];
    cursor.shown = p[2] == 1;
    return true;
}

}  // namespace

long console_parse_from_door(const uint8_t* data, size_t length, ConsoleMessage& message)
{
    if (length == 0) return 0;
    // Clears what an earlier message left when the caller reuses the object. After a result of 0
    // or -1 it may be partly filled, so its fields count only when the result is positive.
    message = ConsoleMessage{};
    const uint8_t type = data[0];
    message.type = static_cast<ConsoleMessageType>(type);
    const uint8_t* body = data + 1;
    const size_t have = length - 1;
    switch (type) {
    case 'N': {
        if (have < 3) return 0;
        const size_t name_length = body[2];
        // Tested before the wait for the name's bytes, so an overlong length is refused at once.
        if (name_length > console_name_max) return -1;
        if (have < 3 + name_length) return 0;
        message.number = get16(body);
        message.name.assign(reinterpret_cast<const char*>(body + 3), name_length);
        return static_cast<long>(4 + name_length);
    }
    case 'K':
    case 'X':
        if (have < 1) return 0;
        // Only 'K' is limited to 0 and 1; a refusal's reason passes with any value.
        if (type == 'K' && body[0] > 1) return -1;
        message.flag = body[0];
        return 2;
    case 'S':
        if (have < screen_bytes + 3) return 0;
        if (!get_cursor(body + screen_bytes, message.cursor)) return -1;
        // Points into the caller's buffer, so it holds only until that buffer changes or goes
        // away.
        message.bytes = body;
        message.length = static_cast<uint16_t>(screen_bytes);
        return static_cast<long>(1 + screen_bytes + 3);
    case 'U': {
        if (have < 4) return 0;
        message.offset = get16(body);
        message.length = get16(body + 2);
        // Added as size_t, so the sum cannot wrap at 16 bits: with a 4000-byte screen, offset 3990
        // and length 10 pass, length 11 does not.
        if (message.length == 0 || message.offset + size_t{message.length} > screen_bytes) return -1;
        if (have < 4 + size_t{message.length}) return 0;
        message.bytes = body + 4;
        return static_cast<long>(5 + size_t{message.length});
    }
    case 'C':
        if (have < 3) return 0;
        return get_cursor(body, message.cursor) ? 4 : -1;
    case 'B':
    case 'E':
    case 'P':
    case 'R':
        return 1;
    default:
        return -1;
    }
}

long console_parse_from_client(const uint8_t* data, size_t length, ConsoleMessage& message)
{
    if (length == 0) return 0;
    message = ConsoleMessage{};
    if (data[0] == 'P') {
        message.type = ConsoleMessageType::pause;
        return 1;
    }
    // From a client 'K' carries a 16-bit key, from the door a flag byte. Both enumerators have the
    // same value, so the type alone does not tell them apart.
    if (data[0] != 'K') return -1;
    if (length < 3) return 0;
    message.type = ConsoleMessageType::key;
    message.number = get16(data + 1);
    return 3;
}

void console_put_node(std::string& out, uint16_t node, const char* caller)
{
    std::string name = caller ? caller : "";
    // A longer name would be refused by console_parse_from_door; a null caller goes out as length
    // 0.
    if (name.size() > console_name_max) name.resize(console_name_max);
    out += 'N';
    put16(out, node);
    out += static_cast<char>(name.size());
    out += name;
}

void console_put_keyboard(std::string& out, bool holds)
{
    out += 'K';
    out += static_cast<char>(holds ? 1 : 0);
}

void console_put_screen(std::string& out, const uint8_t* cells, ConsoleCursor cursor)
{
    out += 'S';
    out.append(reinterpret_cast<const char*>(cells), screen_bytes);
    put_cursor_bytes(out, cursor);
}

void console_put_cursor(std::string& out, ConsoleCursor cursor)
{
    out += 'C';
    put_cursor_bytes(out, cursor);
}

void console_put_bell(std::string& out) { out += 'B'; }

void console_put_refused(std::string& out, uint8_t reason)
{
    out += 'X';
    out += static_cast<char>(reason);
}

void console_put_end(std::string& out) { out += 'E'; }

void console_put_pause(std::string& out) { out += 'P'; }

void console_put_resume(std::string& out) { out += 'R'; }

void console_put_key(std::string& out, uint16_t key)
{
    out += 'K';
    put16(out, key);
}

void console_put_changes(std::string& out, const uint8_t* was, const uint8_t* now)
{
    size_t at = 0;
    while (at < screen_bytes) {
        if (was[at] == now[at]) {
            ++at;
            continue;
        }
        const size_t start = at;
        size_t end = at + 1;  // one past the last byte that differs
        // A difference within span_gap bytes of the span's end extends it.
        for (size_t scan = end; scan < screen_bytes && scan < end + span_gap; ++scan)
            if (was[scan] != now[scan]) end = scan + 1;
        // A span has at least one byte and ends within the screen, as the parser demands.
        out += 'U';
        put16(out, static_cast<uint16_t>(start));
        put16(out, static_cast<uint16_t>(end - start));
        out.append(reinterpret_cast<const char*>(now + start), end - start);
        at = end;
    }
}

}  // namespace vesk
