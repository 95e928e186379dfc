// Fuzz target of chat's shared line: any bytes from either side, one key at
// a time. What each key sends equals a small model of the wrap rule (a
// printable key is echoed; past the 75th column a word of 1 to 69
// characters is blanked and moved to a new line, anything else just starts
// one; Backspace and DEL erase one column; Enter ends the line), and on a
// terminal that takes those bytes the cursor stands at the line's column and
// never reaches the right margin.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_files.h"
#include "session/chat.h"

using namespace vesk;

namespace {

struct Model {
    std::string word;
    int column = 0;

    std::string key(uint8_t key)
    {
        if (key == 8 || key == 127) {
            if (!word.empty()) word.pop_back();
            if (column > 0) --column;
            return "\b \b";
        }
        if (key == 13) {
            word.clear();
            column = 0;
            return "\n\r";
        }
        if (key < 32) return "";
        std::string out(1, char(key));
        if (key == ' ')
            word.clear();
        else if (word.size() < 70)
            word += char(key);
        if (column < 75) {
            ++column;
            return out;
        }
        if (!word.empty() && word.size() < 70) {
            out += std::string(word.size(), '\b') + std::string(word.size(), ' ') + "\n\r" + word;
            column = int(word.size());
        } else {
            out += "\n\r";
            column = 0;
        }
        word.clear();
        return out;
    }
};

// The cursor's column on an 80-column terminal.
int cursor_after(int cursor, const char* bytes, int n)
{
    for (int i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\b')
            cursor = cursor > 0 ? cursor - 1 : 0;
        else if (c == '\r')
            cursor = 0;
        else if (c != '\n')
            ++cursor;
        if (cursor >= 80) fuzz_fail("the cursor reached the margin");
    }
    return cursor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ChatLine line{};
    Model model;
    int cursor = 0;
    char out[chat_output_max];
    for (size_t i = 0; i < size; ++i) {
        const int n = chat_line_key(line, data[i], out);
        if (n < 0 || n > chat_output_max) fuzz_fail("more than one key's worth");
        if (std::string(out, size_t(n)) != model.key(data[i])) fuzz_fail("the bytes differ from the model's");
        if (line.column != model.column || line.word_length != model.word.size() ||
            std::string(line.word) != model.word)
            fuzz_fail("the line differs from the model's");
        cursor = cursor_after(cursor, out, n);
        if (cursor != line.column) fuzz_fail("the cursor is not at the line's column");
    }
    return 0;
}
