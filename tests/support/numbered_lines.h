// Text of numbered lines of one length, for display files of long lines:
// "line N." at the start of each, dashes to the length, CR LF at the end.
#pragma once

#include <cstddef>
#include <string>

inline std::string numbered_lines(int count, size_t length)
{
    std::string text;
    for (int n = 1; n <= count; ++n) {
        const std::string start = "line " + std::to_string(n) + ".";
        text += start + std::string(length - 2 - start.size(), '-') + "\r\n";
    }
    return text;
}
