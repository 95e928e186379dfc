// Lines of bytes handed out in pieces: a piece runs through the next line
// feed, or as far as the room the reader's user gives. The bytes are a text
// at hand, or come from a source in blocks as the pieces need them (a
// display file is read a block at a time, never whole).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk {

class LineReader {
public:
    // Reads at most size bytes into block; 0 at the end of the source.
    using Source = size_t (*)(void* source, char* block, size_t size);

    LineReader() = default;
    // The lines of a text that outlives the reader.
    explicit LineReader(std::string_view text) : data_(text.data()), length_(text.size()) {}
    LineReader(Source read, void* source) : read_(read), source_(source) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Copies the next piece into piece, at most room bytes, and gives its
    // length; 0 at the end.
    size_t next(char* piece, size_t room);
    // The next line whole, with its line feed when it has one; false at the
    // end.
    bool next_line(std::string& line);
    // The next byte without taking it, or -1 at the end.
    int peek() { return fill() ? static_cast<unsigned char>(data_[position_]) : -1; }

private:
    // True when a byte is at hand, reading the next block when needed.
    bool fill();

    const char* data_ = nullptr;
    size_t position_ = 0, length_ = 0;
    Source read_ = nullptr;
    void* source_ = nullptr;
    char block_[4096];
};

}  // namespace vesk
