// The configuration-line scanner: one byte at a time, so that a line of any
// length or of binary bytes is read safely. A line is taken up to 256
// characters; the rest of a longer line is skipped up to its line feed. A
// carriage return, a ";" (the start of a comment) or a NUL ends what counts.
#include "door/config_scanner.h"

#include "door/control.h"
#include "platform/host/ascii_text.h"

namespace vesk {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void ConfigLineScanner::reset()
{
    state = leading;
    keyword_length = 0;
    value_length = 0;
    line_length = 0;
    keyword[0] = '\0';
    value[0] = '\0';
}

bool ConfigLineScanner::feed(int byte)
{
    if (state == done) reset();
    if (byte == '\n') return finish();
    if (state == skip) return false;
    if (++line_length > config_line_max) {
        state = skip;
        return false;
    }
    char c = char(byte);
    if (c == '\r' || c == ';' || c == '\0') {
        state = skip;
        return false;
    }
    switch (state) {
    case leading:
        if (is_blank(c)) break;
        state = in_keyword;
        [[fallthrough]];
    case in_keyword:
        if (is_blank(c)) {
            state = gap;
        } else if (keyword_length < door_keyword_size - 1) {
            keyword[keyword_length++] = ascii_upper(c);
        }
        break;
    case gap:
        if (is_blank(c)) break;
        state = in_value;
        [[fallthrough]];
    case in_value:
        value[value_length++] = c;
        break;
    case skip:
    case done:
        break;
    }
    return false;
}

bool ConfigLineScanner::finish()
{
    keyword[keyword_length] = '\0';
    while (value_length > 0 && is_blank(value[value_length - 1])) --value_length;
    value[value_length] = '\0';
    bool has_line = keyword_length > 0;
    state = done;
    return has_line;
}

bool ConfigLineScanner::pending() const
{
    return state != done && state != leading;
}

}  // namespace vesk
