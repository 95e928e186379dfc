// Words of a text: the first word, what follows it, and a name put in
// proper case.
#include "term/words.h"

#include <cstring>

#include "platform/host/ascii_text.h"

namespace vesk {

char* door_first_word(const char* text, char* out)
{
    if (!out) return out;
    char* o = out;
    if (text)
        for (const char* p = text; *p && *p != ' '; ++p) *o++ = *p;
    *o = '\0';
    return out;
}

const char* door_skip_word(const char* text)
{
    if (!text) return text;
    const char* p = text;
    while (*p && *p != ' ') ++p;
    while (*p == ' ') ++p;
    return p;
}

void door_proper_name(char* text)
{
    if (!text || !*text) return;
    ascii_capitalise_words(text);
    size_t n = strlen(text);
    if (text[n - 1] == '\n') text[n - 1] = '\0';
}

}  // namespace vesk
