// The scanner of the configuration file's lines (internal to the runtime).
#pragma once

#include "door/control.h"

namespace vesk {

// The scanner of configuration lines, fed one byte at a time. A line counts
// up to 256 characters (the rest of a longer line is skipped up to its line
// feed) and ends at a carriage return, a ";" or a NUL; what follows is
// passed over. The keyword keeps its first 32 characters, upper-cased; the
// value loses its trailing blanks.
struct ConfigLineScanner {
    static constexpr int config_line_max = 256;
    enum State { leading, in_keyword, gap, in_value, skip, done };
    State state = leading;
    int keyword_length = 0;
    int value_length = 0;
    int line_length = 0;
    char keyword[door_keyword_size] = {};
    char value[config_line_max + 1] = {};

    void reset();
    // Takes one byte; true when a line feed completed a line with a keyword.
    bool feed(int byte);
    // Completes the line at the end of the file; true when it has a keyword.
    bool finish();
    // Whether bytes of an unfinished line are waiting.
    bool pending() const;
};

}  // namespace vesk
