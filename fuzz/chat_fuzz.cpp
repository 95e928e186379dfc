// Fuzz target of chat's shared line: any bytes from either side keep the
// line within its limits and never send more than one key's worth.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "session/chat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ChatLine line{};
    char out[chat_output_max];
    for (size_t i = 0; i < size; ++i) {
        const int n = chat_line_key(line, data[i], out);
        if (n < 0 || n > chat_output_max) std::abort();
        if (line.column > chat_wrap_column || line.word_length > chat_word_max) std::abort();
        if (std::strlen(line.word) != line.word_length) std::abort();
    }
    return 0;
}
