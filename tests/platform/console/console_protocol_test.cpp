// The console socket's messages: what the encoders write parses back, whole
// or cut anywhere; bytes that are no message of the protocol are refused;
// the changes between two screens rebuild the second from the first.
#include "platform/console/console_protocol.h"

#include "platform/pc/video.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vesk;

namespace {

// The pointer is good only while the string lives and is not changed, so each test finishes
// writing its messages before it parses them.
const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(ConsoleProtocol, DoorMessagesParseBackWholeAndNotBefore)
{
    std::vector<uint8_t> cells(video_page_bytes);
    // Seven is odd, so the pattern takes all 256 byte values before it repeats, and a screen body
    // read one byte off would not match.
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<uint8_t>(i * 7);
    std::string out;
    // 513 is 0x0201: its two bytes differ, so reading them in the wrong order would give 258.
    console_put_node(out, 513, "Jane Caller");
    console_put_keyboard(out, true);
    // Row 24 and column 79 are the last ones taken; the next test has 25 and 80 refused.
    console_put_screen(out, cells.data(), ConsoleCursor{24, 79, true});
    console_put_cursor(out, ConsoleCursor{3, 4, false});
    console_put_bell(out);
    console_put_refused(out, console_refused_full);
    console_put_end(out);

    // Every prefix that cuts a message gives 0; the whole message its length.
    std::vector<ConsoleMessage> got;
    size_t at = 0;
    while (at < out.size()) {
        ConsoleMessage m;
        long used = 0;
        // The parser is told of one more byte each time, from none at all. The first answer other
        // than 0 must equal the bytes told of, so a message taken too early fails, and so does a
        // -1 on a prefix.
        for (size_t have = 0; have <= out.size() - at; ++have) {
            used = console_parse_from_door(bytes_of(out) + at, have, m);
            if (used != 0) {
                ASSERT_EQ(size_t(used), have) << "message at " << at;
                break;
            }
        }
        // Without this stop a message that never parses would leave the position where it is and
        // the loop would not end.
        ASSERT_GT(used, 0) << "message at " << at;
        got.push_back(m);
        at += size_t(used);
    }
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0].type, ConsoleMessageType::node);
    EXPECT_EQ(got[0].number, 513);
    EXPECT_EQ(got[0].name, "Jane Caller");
    EXPECT_EQ(got[1].flag, 1);
    EXPECT_EQ(got[2].type, ConsoleMessageType::screen);
    EXPECT_EQ(std::memcmp(got[2].bytes, cells.data(), cells.size()), 0);
    EXPECT_EQ(got[2].cursor.row, 24);
    EXPECT_EQ(got[2].cursor.column, 79);
    EXPECT_TRUE(got[2].cursor.shown);
    EXPECT_EQ(got[3].type, ConsoleMessageType::cursor);
    EXPECT_FALSE(got[3].cursor.shown);
    EXPECT_EQ(got[4].type, ConsoleMessageType::bell);
    EXPECT_EQ(got[5].flag, console_refused_full);
    EXPECT_EQ(got[6].type, ConsoleMessageType::end);
}

TEST(ConsoleProtocol, BytesThatAreNoMessageAreRefused)
{
    // Strings that hold a zero byte are given their length, since a plain literal would end at the
    // zero. Numbers go low byte first: A0 0F is 4000, and 9F 0F with length 2 would run from 3999
    // to 4001, past the 4000 bytes. The name and the spans are absent, so the header alone must be
    // enough to refuse.
    const std::vector<std::string> cases = {
        "Z",                                         // no such type
        std::string("N\x01\x00\x24", 4),             // a name of 36 bytes
        std::string("K\x02", 2),                     // the keyboard is held or not
        std::string("C\x19\x00\x01", 4),             // row 25
        std::string("C\x00\x50\x01", 4),             // column 80
        std::string("C\x00\x00\x02", 4),             // shown is 0 or 1
        std::string("U\xA0\x0F\x01\x00", 5),         // offset 4000
        std::string("U\x9F\x0F\x02\x00", 5),         // past the screen's end
        std::string("U\x00\x00\x00\x00", 5),         // an empty span
    };
    for (const std::string& c : cases) {
        ConsoleMessage m;
        // A 0 here would mean that more bytes are awaited, which could never complete such a
        // message.
        EXPECT_EQ(console_parse_from_door(bytes_of(c), c.size(), m), -1) << testing::PrintToString(c);
    }
    ConsoleMessage m;
    const std::string door_type = "S";
    EXPECT_EQ(console_parse_from_client(bytes_of(door_type), 1, m), -1);
}

TEST(ConsoleProtocol, KeysFromTheClient)
{
    std::string out;
    console_put_key(out, 0x2E00);
    console_put_key(out, 0x1C0D);
    ConsoleMessage m;
    EXPECT_EQ(console_parse_from_client(bytes_of(out), 2, m), 0);
    // Six bytes are waiting, but only the first key's three are taken; the second is parsed from
    // offset 3.
    ASSERT_EQ(console_parse_from_client(bytes_of(out), out.size(), m), 3);
    EXPECT_EQ(m.number, 0x2E00);
    ASSERT_EQ(console_parse_from_client(bytes_of(out) + 3, 3, m), 3);
    EXPECT_EQ(m.number, 0x1C0D);
}

TEST(ConsoleProtocol, ChangesRebuildTheNewScreen)
{
    struct Case {
        const char* name;
        // A cell is two bytes, so 162 and 163 are row 1, column 1: (80 + 1) * 2.
        std::vector<size_t> changed;  // byte offsets that differ
        size_t spans;
    };
    // Three equal bytes between 10 and 14 are sent along in one span, while the 89 between 10 and
    // 100 split it. The change at 3999 needs a span that ends exactly at the page's end.
    const Case cases[] = {
        {"none", {}, 0},
        {"one cell", {162, 163}, 1},
        {"near changes join", {10, 14}, 1},
        {"far changes stay apart", {10, 100}, 2},
        {"first and last byte", {0, 3999}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> was(video_page_bytes, 0x20), now = was;
        for (size_t at : c.changed) now[at] = 'x';
        std::string out;
        console_put_changes(out, was.data(), now.data());
        std::vector<uint8_t> rebuilt = was;
        size_t at = 0, spans = 0;
        while (at < out.size()) {
            ConsoleMessage m;
            long used = console_parse_from_door(bytes_of(out) + at, out.size() - at, m);
            ASSERT_GT(used, 0);
            ASSERT_EQ(m.type, ConsoleMessageType::update);
            // The copy stays inside the page because the parser refuses a span that runs past its
            // end.
            std::memcpy(rebuilt.data() + m.offset, m.bytes, m.length);
            at += size_t(used);
            ++spans;
        }
        EXPECT_EQ(rebuilt, now);
        // The rebuilt screen would also be right if too much were sent or the spans were cut
        // differently; the count checks how changes are grouped.
        EXPECT_EQ(spans, c.spans);
    }
}

}  // namespace
