// Colour descriptions: "bright blue on cyan" and the like, made of the words
// of the colour-word table. The first colour word is the foreground, the
// second the background; BRIGHT and FLASHING set their bits; other words are
// ignored.
#include "term/colour.h"

#include "door/control.h"
#include "platform/host/ascii_text.h"

#include <cstring>

namespace vesk {

const char* const door_builtin_colour_names[12] = {
    "BLACK", "BLUE", "GREEN", "CYAN", "RED", "MAGENTA",
    "YELLOW", "WHITE", "BROWN", "GREY", "BRIGHT", "FLASHING",
};

namespace {

// Colour words are compared without regard to case, so words of another
// language may be stored in either case. An empty slot (before start-up
// fills the table) stands for its built-in word. A stored word is read no
// further than its field, even when it lacks its terminator.
bool word_matches(const char* word, int index)
{
    const char* name = door.colour_names[index];
    if (name[0] == '\0') name = door_builtin_colour_names[index];
    size_t i = 0;
    for (; i < door_keyword_size && word[i] && name[i]; ++i)
        if (ascii_upper(word[i]) != ascii_upper(name[i])) return false;
    return i == door_keyword_size ? word[i] == '\0' : word[i] == name[i];
}

}  // namespace

uint8_t door_parse_colour(const char* description)
{
    return door_read_colour(description, 0).attribute;
}

namespace {

// Parsed descriptions by their text: door_printf meets the same few again
// and again. A text may sit in either of two places picked by a hash of it
// (a new one goes to each in turn); the cache holds while the colour-word
// table is what it was when the entries were parsed.
struct ColourCache {
    static constexpr size_t entries = 64;
    static constexpr size_t longest = 40;
    struct Entry {
        uint8_t length = 0;  // 0: empty
        uint8_t attribute = 0;
        char text[longest];
    };
    Entry entry[entries];
    bool second_next[entries] = {};  // by first place: where its next text goes
    char words[door_colour_word_count][door_keyword_size] = {};

    bool holds(const Entry& e, const char* text, size_t length) const
    {
        return e.length == length && std::memcmp(e.text, text, length) == 0;
    }
};

ColourCache cache;

ColourReading parse(const char* description, char terminator);

}  // namespace

ColourReading door_read_colour(const char* description, char terminator)
{
    const char* p = description ? description : "";
    const size_t length = size_t((terminator ? strchrnul(p, terminator) : p + std::strlen(p)) - p);
    if (length == 0 || length >= ColourCache::longest) return parse(p, terminator);
    // The places come from the length and a few of the text's bytes.
    const auto byte = [p](size_t i) { return uint32_t(uint8_t(p[i])); };
    const uint32_t hash = (uint32_t(length) * 0x9E3779B1u) ^ (byte(0) << 24) ^ (byte(1) << 16) ^
                          (byte(length / 2) << 8) ^ byte(length - 1);
    const uint32_t mixed = hash * 0x85EBCA6Bu;
    if (std::memcmp(cache.words, door.colour_names, sizeof cache.words) != 0) {
        std::memcpy(cache.words, door.colour_names, sizeof cache.words);
        for (auto& e : cache.entry) e.length = 0;
    }
    const size_t first = mixed >> 26, second = (mixed >> 20) % ColourCache::entries;
    for (const size_t place : {first, second})
        if (cache.holds(cache.entry[place], p, length)) return {cache.entry[place].attribute, p + length};
    const ColourReading reading = parse(p, terminator);
    auto& e = cache.entry[cache.second_next[first] ? second : first];
    cache.second_next[first] = !cache.second_next[first];
    e.length = static_cast<uint8_t>(length);
    e.attribute = reading.attribute;
    std::memcpy(e.text, p, length);
    return reading;
}

namespace {

ColourReading parse(const char* description, char terminator)
{
    auto ends_description = [terminator](char ch) {
        return ch == '\0' || (terminator != 0 && ch == terminator);
    };
    uint8_t attribute = 7;
    bool foreground_next = true;
    const char* p = description ? description : "";
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (ends_description(*p)) break;
        char word[40];
        size_t n = 0;
        for (; !ends_description(*p) && *p != ' ' && *p != '\t'; ++p)
            if (n < sizeof word - 1) word[n++] = ascii_upper(*p);
        word[n] = '\0';

        for (int i = 0; i < door_colour_word_count; ++i) {
            if (!word_matches(word, i)) continue;
            if (i <= 9) {
                uint8_t value = i == 8 ? 6 : i == 9 ? 7 : static_cast<uint8_t>(i);
                if (foreground_next) {
                    attribute = static_cast<uint8_t>((attribute & ~0x07) | value);
                    foreground_next = false;
                } else {
                    attribute = static_cast<uint8_t>((attribute & ~0x70) | (value << 4));
                }
            } else if (i == 10) {
                attribute |= 0x08;
            } else {
                attribute |= 0x80;
            }
            break;
        }
    }
    return {attribute, p};
}

}  // namespace

}  // namespace vesk
