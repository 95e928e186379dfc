// A made-up ANSI display file for the display benchmarks: lines of about 80
// bytes with colour changes, box-drawing characters, a cursor position now
// and then, CR LF ends; the same bytes for every run.
#pragma once

#include <cstdio>
#include <string>

inline std::string bench_ansi_screen(size_t size)
{
    static const char* const colours[] = {"1;33;44", "0;36", "1;37", "0;32;40", "1;35", "0;31"};
    std::string out;
    for (int n = 0; out.size() < size; ++n) {
        char line[160];
        if (n % 23 == 0)
            std::snprintf(line, sizeof line, "\x1b[2J\x1b[H\x1b[%sm\xc9\xcd\xcd Screen %d \xcd\xcd\xbb\r\n",
                          colours[n % 6], n / 23);
        else
            std::snprintf(line, sizeof line,
                          "\x1b[%sm\xba %3d \x1b[0;37mThe quick brown fox jumps over the lazy dog\x1b[%dC"
                          "\xb0\xb1\xb2\xdb \x1b[%sm%04d\r\n",
                          colours[n % 6], n, n % 5 + 1, colours[(n + 3) % 6], n);
        out += line;
    }
    out.resize(size);
    return out;
}
