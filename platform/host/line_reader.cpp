// Lines of a text or of a source read in blocks, handed out in pieces.
#include "platform/host/line_reader.h"

#include <algorithm>
#include <cstring>

namespace vesk {

// Both readers loop on this: it asks the source only once position_ reaches length_, since a new
// block overwrites the old, so a line crossing blocks is joined from several spans.
bool LineReader::fill()
{
    if (position_ < length_) return true;
    if (!read_) return false;
    length_ = read_(source_, block_, sizeof block_);
    data_ = block_;
    position_ = 0;
    return length_ > 0;
}

// A room of 0 also returns 0, just like the end, and no terminating null is added.
size_t LineReader::next(char* piece, size_t room)
{
    size_t n = 0;
    while (n < room && fill()) {
        const size_t span = std::min(room - n, length_ - position_);
        const char* start = data_ + position_;
        const void* lf = std::memchr(start, '\n', span);
        // The + 1 takes the line feed too: in "ab\ncd" it lies at offset 2, so take is 3.
        const size_t take = lf ? size_t(static_cast<const char*>(lf) - start + 1) : span;
        std::memcpy(piece + n, start, take);
        n += take;
        position_ += take;
        if (lf) break;
    }
    return n;
}

bool LineReader::next_line(std::string& line)
{
    line.clear();
    bool any = false;
    while (fill()) {
        any = true;
        const char* start = data_ + position_;
        const size_t span = length_ - position_;
        const void* lf = std::memchr(start, '\n', span);
        const size_t take = lf ? size_t(static_cast<const char*>(lf) - start + 1) : span;
        line.append(start, take);
        position_ += take;
        if (lf) break;
    }
    return any;
}

}  // namespace vesk
