// Lines handed out in pieces: a piece ends after its line feed or at the
// room given, whether the bytes are at hand or come in blocks of any size,
// and a whole line is gathered across blocks.
#include "platform/host/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vesk;

namespace {

// A source that gives at most `step` bytes a read.
struct Trickle {
    std::string bytes;
    size_t step, at = 0;
    static size_t read(void* source, char* block, size_t size)
    {
        auto* t = static_cast<Trickle*>(source);
        size_t n = std::min({size, t->step, t->bytes.size() - t->at});
        t->bytes.copy(block, n, t->at);
        t->at += n;
        return n;
    }
};

std::vector<std::string> pieces(LineReader& lines, size_t room)
{
    std::vector<std::string> out;
    char piece[16];
    for (size_t n; (n = lines.next(piece, room)) > 0;) out.emplace_back(piece, n);
    return out;
}

TEST(LineReader, PiecesEndAtTheLineFeedOrTheRoom)
{
    const std::string text = "ab\r\ncdefgh\n\nxyz";
    const std::vector<std::string> expected = {"ab\r\n", "cdef", "gh\n", "\n", "xyz"};
    LineReader at_hand(text);
    EXPECT_EQ(pieces(at_hand, 4), expected);
    for (size_t step : {1, 2, 5, 4096}) {
        Trickle t{text, step};
        LineReader blocks(Trickle::read, &t);
        EXPECT_EQ(pieces(blocks, 4), expected) << step;
        EXPECT_EQ(blocks.peek(), -1);
    }
}

TEST(LineReader, WholeLinesAndPeekAcrossBlocks)
{
    Trickle t{"first line\r\nsecond", 3};
    LineReader lines(Trickle::read, &t);
    char piece[8];
    ASSERT_EQ(lines.next(piece, 6), 6u);  // "first "
    EXPECT_EQ(lines.peek(), 'l');
    std::string line;
    ASSERT_TRUE(lines.next_line(line));
    EXPECT_EQ(line, "line\r\n");
    ASSERT_TRUE(lines.next_line(line));
    EXPECT_EQ(line, "second");
    EXPECT_FALSE(lines.next_line(line));
    EXPECT_FALSE(LineReader(std::string_view()).next_line(line));
}

}  // namespace
