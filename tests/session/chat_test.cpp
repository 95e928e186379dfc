// Chat: the shared line's word wrap as a pure step, and chat mode on the
// fake clock as the caller receives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/session/chat_fixture.h"
#include "platform/console/keyboard.h"
#include "session/chat.h"
#include "session/kernel.h"
#include "session/status_line.h"

using namespace vesk;

namespace {

// The bytes a run of keys sends, and the line afterwards.
std::string type_keys(ChatLine& line, const std::string& keys)
{
    std::string sent;
    char out[chat_output_max];
    // The buffer holds the output of one key at a time; chat_line_key returns how many bytes it
    // wrote, and just those are appended.
    for (char key : keys) sent.append(out, chat_line_key(line, static_cast<uint8_t>(key), out));
    return sent;
}

// A word that fills the whole line has nowhere better to go, so the 76th character is echoed and
// the line breaks after it, with no blanking and no copy on the next line. The new line then
// starts with an empty word, as "bcde" shows.
TEST(ChatLineKey, LongWordBreaksTheLineAtTheSeventySixthCharacter)
{
    ChatLine line{};
    EXPECT_EQ(type_keys(line, std::string(75, 'a')), std::string(75, 'a'));
    EXPECT_EQ(line.column, 75);
    EXPECT_STREQ(line.word, std::string(70, 'a').c_str());  // the word keeps its first 70
    EXPECT_EQ(type_keys(line, "a"), "a\n\r");
    EXPECT_EQ(line.column, 0);
    EXPECT_EQ(type_keys(line, "bcde"), "bcde");
    EXPECT_EQ(line.column, 4);
    EXPECT_STREQ(line.word, "bcde");
}

TEST(ChatLineKey, WordBeingTypedAtTheLineEndIsBlankedAndMoved)
{
    // Both rows put exactly 75 characters on the line: 72 + 3 for the short word, 7 + 68 for the
    // long one. The last letter of word is the key that comes 76th.
    struct Case {
        const char* name;
        std::string before;  // 75 characters up to the word's last letters
        std::string word;    // the word on the line when the 76th character comes
    };
    const Case cases[] = {
        {"short word", std::string(72, 'x') + " ab", "abc"},
        {"longest word that moves", "abcdef " + std::string(68, 'w'), std::string(69, 'w')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatLine line{};
        type_keys(line, c.before);
        ASSERT_EQ(line.column, 75);
        const size_t n = c.word.size();
        // For "abc" the caller gets the 'c', three backspaces, three blanks over the old letters,
        // the line break and then "abc" again, which leaves the column at 3.
        EXPECT_EQ(type_keys(line, std::string(1, c.word.back())),
                  std::string(1, c.word.back()) + std::string(n, '\b') + std::string(n, ' ') + "\n\r" + c.word);
        EXPECT_EQ(line.column, n);
        // The moved letters count in the column but are no longer held as the word being typed.
        EXPECT_EQ(line.word_length, 0);
    }
}

// The blank itself ends the word, so there is nothing to carry over: it is echoed as the 76th
// character and the break follows.
TEST(ChatLineKey, BlankAtTheLineEndBreaksWithoutMovingAnything)
{
    ChatLine line{};
    type_keys(line, std::string(75, 'x'));
    EXPECT_EQ(type_keys(line, " "), " \n\r");
    EXPECT_EQ(line.column, 0);
}

TEST(ChatLineKey, BackspaceReturnAndControlKeys)
{
    for (char erase : {'\b', '\x7f'}) {
        SCOPED_TRACE(int(erase));
        ChatLine line{};
        // The erase sequence goes out even with nothing to erase, but the column stays at 0
        // instead of going negative.
        EXPECT_EQ(type_keys(line, std::string(1, erase)), "\b \b");  // at the line's start
        EXPECT_EQ(line.column, 0);
        EXPECT_EQ(type_keys(line, std::string("ab") + erase), "ab\b \b");
        EXPECT_EQ(line.column, 1);
        EXPECT_STREQ(line.word, "a");
    }
    ChatLine line{};
    type_keys(line, "hello");
    EXPECT_EQ(type_keys(line, "\r"), "\n\r");
    EXPECT_EQ(line.column, 0);
    EXPECT_EQ(line.word_length, 0);
    EXPECT_EQ(type_keys(line, std::string("\x01\x07\x0a\x1b", 4)), "");  // ignored
    // Bytes above 127 are text, not control keys; type_keys passes this one as 0xE4, never as a
    // negative char.
    EXPECT_EQ(type_keys(line, "\xE4"), "\xE4");                           // typed
}

using ChatTest = ChatSessionTest;

const std::string chat_start = "\n\rThe system operator has placed you in chat mode to talk with you:\n\r\n\r";
const std::string chat_end = "\n\rChat mode ended.\n\r\n\r";

// The script alternates the two sides so that each change of typist needs a colour change. Both
// colours are bright, so after the first "1;31" only the foreground number is sent; going back to
// attribute 7 has to switch bright off, which takes the full reset at the end.
TEST_F(ChatTest, BothSidesInTheirColoursAsAnAnsiCallerReceivesThem)
{
    caller_types("hi");
    sysop_types('y');
    sysop_types(0x3F00);  // F5: an extended key types nothing, not its scan code '?'
    sysop_types('o');
    caller_types("!");
    sysop_types(bios_key_escape);  // Escape on the console ends chat
    door_chat();

    EXPECT_EQ(timed.sent, "\x1b[1;31m" + chat_start +  // sysop colour 0x0C
                              "\x1b[37m" "hi"          // caller colour 0x0F
                              "\x1b[31m" "yo"
                              "\x1b[37m" "!"
                              "\x1b[31m" + chat_end +
                              "\x1b[0;37;40m");  // the colour from before chat
    EXPECT_EQ(door.chat_active, 0);
    EXPECT_EQ(door.current_attribute, 7);
    EXPECT_EQ(cells(1, 4, 5), "hiyo!");
    EXPECT_EQ(attribute_at(1, 4), 0x0F);
    EXPECT_EQ(attribute_at(3, 4), 0x0C);
}

TEST_F(ChatTest, CallersMinutesAreTheSameAfterALongChat)
{
    // With the timeout on, the ten minutes of jumps could count as idle time and end the session.
    door.inactivity_timeout = 0;
    script_clock.advance_seconds(50);  // 50 seconds of the first minute are gone
    caller_types("a");
    for (int i = 0; i < 20; ++i) advance_seconds(30);  // ten minutes
    caller_types("b");
    sysop_types(bios_key_escape);
    door_chat();
    EXPECT_EQ(door.user_time_left, 60);

    // Chat's end starts a fresh minute: the count does not move after 59 seconds, though only 10
    // were left of the minute when chat began, and drops at 61.
    script_clock.advance_seconds(59);
    door_kernel();
    EXPECT_EQ(door.user_time_left, 60);
    script_clock.advance_seconds(2);
    door_kernel();
    EXPECT_EQ(door.user_time_left, 59);
}

TEST_F(ChatTest, ChatKeyStartsAndEndsChatFromTheKernelWithHooksAndLog)
{
    // The hooks are plain function pointers, so their lambdas capture nothing and need a static to
    // write to; it is cleared because it outlives one run of the test.
    static std::vector<std::string> calls;
    calls.clear();
    door.before_chat_hook = [] { calls.push_back(door.in_sysop_hook ? "before in hook" : "before"); };
    door.after_chat_hook = [] { calls.push_back(door.in_sysop_hook ? "after in hook" : "after"); };
    door.user_wants_chat = 1;
    door_set_statusline(0);
    caller_types("x");
    sysop_types(0x2E00);  // Alt-C ends chat too
    // This Alt-C is on the keyboard before the kernel runs and starts chat. The scripted 'x' and
    // second Alt-C come only at waits inside chat, so they are typed and end it in that order.
    keyboard_push_key(0x2E00);
    door_kernel();

    EXPECT_EQ(calls, (std::vector<std::string>{"before in hook", "after in hook"}));
    EXPECT_EQ(log_messages, (std::vector<uint16_t>{9, 10}));
    EXPECT_EQ(door.in_sysop_hook, 0);
    EXPECT_EQ(door.user_wants_chat, 0);
    EXPECT_EQ(door.page_answered, 1);
    EXPECT_EQ(cells(57, 25, 11), std::string(11, ' '));  // no Want-Chat
    EXPECT_NE(timed.sent.find(chat_start), std::string::npos);
    EXPECT_NE(timed.sent.find("x"), std::string::npos);
    EXPECT_NE(timed.sent.find(chat_end), std::string::npos);
    door.before_chat_hook = nullptr;
    door.after_chat_hook = nullptr;
}

TEST_F(ChatTest, HookThatEndsChatLeavesNoTextsNoAfterHookNoLog)
{
    static int after_calls;
    after_calls = 0;
    // Chat is already over when the hook returns, so door_chat must stop there: nothing is sent,
    // no colour is changed and the after hook stays uncalled.
    door.before_chat_hook = [] { door.chat_active = 0; };
    door.after_chat_hook = [] { ++after_calls; };
    door_chat();
    EXPECT_EQ(timed.sent, "");
    EXPECT_EQ(after_calls, 0);
    EXPECT_TRUE(log_messages.empty());
    EXPECT_EQ(door.current_attribute, 7);
    door.before_chat_hook = nullptr;
    door.after_chat_hook = nullptr;
}

}  // namespace
