// A model terminal for tests of the sysop's console: the console's output is
// fed into it (libvterm, an xterm-like terminal with an alternate screen),
// and the test reads what the sysop would see, row by row.
#pragma once

#include <string>

struct VTerm;

class TerminalScreen {
public:
    TerminalScreen(int rows, int columns);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    void feed(const std::string& bytes);
    // Row from 0 as UTF-8, trailing blanks cut.
    std::string row_text(int row) const;
    // The whole screen, one line a row, for failure messages.
    std::string text() const;
    void cursor(int* row, int* column) const;

    int rows() const { return rows_; }

private:
    VTerm* vt_;
    int rows_;
    int columns_;
};
