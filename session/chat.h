// Sysop page and chat: the caller pages the sysop within the paging hours,
// and in chat both sides type into one shared line, each in its own colour,
// with word wrap.
#pragma once

#include <cstdint>

namespace vesk {

// The shared line of chat: the word being typed and the count of printable
// characters on the line, whichever side typed them.
constexpr int chat_word_max = 70;
constexpr int chat_wrap_column = 75;  // a character past this one wraps the line
struct ChatLine {
    char word[chat_word_max + 1];
    uint8_t word_length;
    uint8_t column;
};

// Most bytes one key of chat sends: the echo, the word blanked (backspaces
// and blanks), the new line and the word typed again.
constexpr int chat_output_max = 1 + 2 * (chat_word_max - 1) + 2 + (chat_word_max - 1);

// One key of chat: updates the line and writes the bytes to send to both
// sides into out (at least chat_output_max bytes); returns how many. Keys 8
// and 127 erase, 13 ends the line, 32 to 255 are typed; other keys send
// nothing.
int chat_line_key(ChatLine& line, uint8_t key, char* out);

// Whether a page may ring: paging mode 0 is off, 1 at any hour, otherwise
// only within the paging hours [start, end) in minutes after midnight, which
// may reach across midnight; equal hours mean none.
bool paging_allowed(uint8_t mode, uint16_t start, uint16_t end, int minute_of_day);

// The caller pages the sysop: asks the reason, rings within the paging
// hours for page_duration seconds, and says when the sysop is away.
extern "C" void door_page();
// Chat between the sysop and the caller until the sysop ends it.
extern "C" void door_chat();

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::door_page;
using vesk::door_chat;
// End of the public names.
