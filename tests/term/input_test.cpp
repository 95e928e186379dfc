// Keys and line input: the input buffer's limits, line editing, answers from
// a set, line control in local and remote sessions and the transmitter drain.
#include "door/runtime.h"
#include "term/input.h"

#include "term/output.h"
#include "tests/term/term_fixture.h"

using namespace vesk;

namespace {

// Feeds keys in two ways, type() for the caller's and door_buffer_key with 1 as second argument
// for the sysop's, and reads them back with door.last_key_local telling whose each was. The first
// tests cover the queue, line editing and the line calls; the later ones measure waits in
// milliseconds on the test clock. Where a key must arrive during a wait, the test replaces the
// fixture's counting kernel_hook with one that feeds it once it is due.
class InputTest : public TermTest {};

// The last of the 256 keys finds the buffer full: 0 to 254 are kept and 255 is dropped. The flag i
// & 1 alternates between sysop and caller, which shows that a key keeps its own origin through the
// queue.
TEST_F(InputTest, FullBufferDropsTheNewestKey)
{
    for (int i = 0; i < 256; ++i) door_buffer_key(static_cast<uint8_t>(i), i & 1);
    EXPECT_EQ(door_fetch_key(), 0);
    EXPECT_EQ(door.last_key_local, 0);
    door_buffer_key(200, 1);  // room again after one was read
    for (int i = 1; i < 255; ++i) {
        ASSERT_EQ(door_fetch_key(), i);
        ASSERT_EQ(door.last_key_local, i & 1);
    }
    EXPECT_EQ(door_fetch_key(), 200);
    EXPECT_EQ(door.last_key_local, 1);
    EXPECT_EQ(door_get_key(0), 0);
}

// Four slots hold three keys, so each round loses the d. Five rounds pass 15 keys through the four
// slots, which takes the positions past the end several times.
TEST_F(InputTest, SmallBufferWrapsAround)
{
    door.input_buffer_slots = 4;
    for (int round = 0; round < 5; ++round) {
        type("abcd");
        EXPECT_EQ(door_fetch_key(), 'a');
        EXPECT_EQ(door_fetch_key(), 'b');
        EXPECT_EQ(door_fetch_key(), 'c');
        EXPECT_EQ(door_fetch_key(), 0);
    }
}

TEST_F(InputTest, GetKeyWithoutWaitingRunsTheKernelOnce)
{
    EXPECT_EQ(door_get_key(0), 0);
    EXPECT_EQ(kernel_runs, 1);
    // An extended key is queued as 0 and then its code, and the 0 reads just like an empty buffer.
    // Only the second read shows that a key was there.
    door_buffer_key(0, 1);
    door_buffer_key(0x48, 1);
    EXPECT_EQ(door_get_key(0), 0);
    EXPECT_EQ(door_get_key(0), 0x48);
    EXPECT_EQ(door.last_key_local, 1);
}

TEST_F(InputTest, ClearInputEmptiesBothBuffers)
{
    type("xyz");
    door_clear_input();
    EXPECT_EQ(door_fetch_key(), 0);
    EXPECT_EQ(line.inbound_clears, 1);
}

TEST_F(InputTest, LineInputEditing)
{
    // In the first case x lies outside 0 to 9 and 3 comes after the length of 2 is reached, so
    // neither is stored or echoed. Backspace on an empty line is ignored when the range excludes
    // it, but stored as a character when the range is 0 to 255.
    const struct {
        std::string keys;
        uint16_t length;
        uint8_t lowest, highest;
        std::string line;
        std::string echo;
    } cases[] = {
        {"1x23\r", 2, '0', '9', "12", "12\n\r"},
        {"12\b\r", 2, '0', '9', "1", "12\b \b\n\r"},
        {"\b\b1\r", 2, '0', '9', "1", "1\n\r"},
        {"\bA\r", 5, 0, 255, "\bA", "\bA\n\r"},
        {"ab\b\bc\r", 5, 0, 255, "c", "ab\b \b\b \bc\n\r"},
        {std::string("\0\x48q\r", 4), 5, 0, 255, std::string("\0\x48q", 3), "Hq\n\r"},
        {"a\nb\r", 5, ' ', '~', "ab", "ab\n\r"},
        // DEL edits like Backspace; at the start of the line it is a character.
        {"12\x7f" "3\r", 2, '0', '9', "13", "12\b \b3\n\r"},
        {"\x7f\r", 5, 0, 255, "\x7f", "\x7f\n\r"},
        {"abc\r", 0, 0, 255, "", "\n\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        char buffer[8];
        std::memset(buffer, '?', sizeof buffer);
        line.forget();
        door_input_reset();
        type(c.keys);
        door_input_str(buffer, c.length, c.lowest, c.highest);
        EXPECT_EQ(std::string(buffer, c.line.size()), c.line);
        EXPECT_EQ(buffer[c.line.size()], '\0');
        // A NUL key is echoed as nothing: the echo is a text.
        EXPECT_EQ(line.sent, c.echo);
    }
}

TEST_F(InputTest, LineInputWithoutBuffer)
{
    door_input_str(nullptr, 5, 0, 255);
    EXPECT_EQ(door.last_error, error_bad_parameter);
}

// Letters match in either case and come back as the set spells them: y against YN gives Y. Keys
// outside the set are consumed without echo, and an empty set returns 0 with an error instead of
// waiting.
TEST_F(InputTest, AnswerFromASet)
{
    type("xqy");
    EXPECT_EQ(door_get_answer("YN"), 'Y');
    type("N");
    EXPECT_EQ(door_get_answer("yn"), 'n');
    EXPECT_EQ(line.sent, "");
    EXPECT_EQ(door_get_answer(""), 0);
    EXPECT_EQ(door.last_error, error_bad_parameter);
}

TEST_F(InputTest, CarrierAndDtrNeedARemoteSession)
{
    EXPECT_EQ(door_carrier(), 1);
    line.carrier_present = false;
    EXPECT_EQ(door_carrier(), 0);
    door_set_dtr(0);
    ASSERT_EQ(line.dtr_calls.size(), 1u);
    EXPECT_FALSE(line.dtr_calls[0]);

    door.baud_rate = 0;
    line.carrier_present = true;
    EXPECT_EQ(door_carrier(), 0);
    EXPECT_EQ(door.last_error, error_local_session);
    door.last_error = 0;
    door_set_dtr(1);
    EXPECT_EQ(door.last_error, error_local_session);
    EXPECT_EQ(line.dtr_calls.size(), 1u);
}

// With pending_polls at -1 output stays pending, so only the 18-tick limit ends the wait, with one
// tick of slack. With 3, the fourth question finds nothing pending and ends it early. A local
// session does not ask the line at all.
TEST_F(InputTest, DrainWaitsThroughTheClockWithinItsLimit)
{
    line.pending_polls = -1;
    const uint32_t start = clock_ticks();
    door_wait_drain(18);
    EXPECT_GE(clock_ticks(), start + 18);
    EXPECT_LE(clock_ticks(), start + 19);
    EXPECT_EQ(kernel_runs, 0);

    line.pending_polls = 3;
    line.pending_asked = 0;
    door_wait_drain(1000);
    EXPECT_EQ(line.pending_asked, 4);

    door.baud_rate = 0;
    line.pending_asked = 0;
    door_wait_drain(1000);
    EXPECT_EQ(line.pending_asked, 0);
}

// The tick count starts again from 0 at midnight, so an end time 60000 ticks ahead would lie
// beyond the day's highest count. The wait must end when the count falls; 100 ticks are about five
// and a half seconds.
TEST_F(InputTest, DrainEndsAtMidnight)
{
    clock.set_seconds(1767225600 + 86399);  // one second before midnight
    line.pending_polls = -1;
    door_wait_drain(60000);
    EXPECT_LT(clock_ticks(), 100u);
}

}  // namespace

namespace {

// Timed keys and the caller's cursor and function keys, on the fake clock.
class TimedKeyTest : public TermTest {
protected:
    int64_t now_ms() { return clock.steady_ms(); }
};

// The waits add up to the millisecond, 3000 + 0 + 1234 = 4234, so they are not rounded to clock
// ticks of about 55 ms. A key already queued costs no time.
TEST_F(TimedKeyTest, KeyTimeOutEndsExactlyOnItsTime)
{
    const int64_t start = now_ms();
    EXPECT_EQ(door_get_key_ms(3000), door_no_key);
    EXPECT_EQ(now_ms() - start, 3000);
    EXPECT_EQ(door_get_key_ms(0), door_no_key);
    EXPECT_EQ(now_ms() - start, 3000);
    EXPECT_EQ(door_get_ext_key(1234), door_no_key);
    EXPECT_EQ(now_ms() - start, 4234);
    type("k");
    EXPECT_EQ(door_get_key_ms(3000), 'k');
    EXPECT_EQ(now_ms() - start, 4234);
}

TEST_F(TimedKeyTest, KeyThatArrivesWithinTheTimeIsTaken)
{
    // Static, so that the hook can reach it without a capture; going back to 0 makes the hook feed
    // a single key.
    static int64_t due = 0;
    const int64_t start = now_ms();
    due = start + 2900;
    door.kernel_hook = [] {
        if (due != 0 && clock_instance().steady_ms() >= due) {
            door_buffer_key('z', 0);
            due = 0;
        }
    };
    EXPECT_EQ(door_get_key_ms(3000), 'z');
    EXPECT_LT(now_ms() - start, 3000);
}

struct SequenceCase {
    const char* bytes;
    int key;
};

// Each sequence typed whole by the caller, then "x" to show what it left.
TEST_F(TimedKeyTest, CallersSequencesGiveTheKeyboardsCodes)
{
    const SequenceCase cases[] = {
        {"\x1b[A", door_key_up},         {"\x1bOA", door_key_up},
        {"\x1b[1;5A", door_key_up},      {"\x1b[B", door_key_down},
        {"\x1b[C", door_key_right},      {"\x1b[D", door_key_left},
        {"\x1b[H", door_key_home},       {"\x1bOH", door_key_home},
        {"\x1b[1~", door_key_home},      {"\x1b[7~", door_key_home},
        {"\x1b[F", door_key_end},        {"\x1b[4~", door_key_end},
        {"\x1b[5~", door_key_page_up},   {"\x1b[6~", door_key_page_down},
        {"\x1b[2~", door_key_insert},    {"\x1b[3~", door_key_delete},
        {"\x1bOP", door_key_f1},         {"\x1b[11~", door_key_f1},
        {"\x1b[[A", door_key_f1},        {"\x1bOS", door_key_f4},
        {"\x1b[15~", door_key_f5},       {"\x1b[17~", door_key_f6},
        {"\x1b[21~", door_key_f10},      {"\x1b[23~", door_key_f11},
        {"\x1b[24~", door_key_f12},      {"a", 'a'},
        {"\r", 13},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        type(c.bytes);
        type("x");
        EXPECT_EQ(door_get_ext_key(-1), c.key);
        EXPECT_EQ(door_get_ext_key(0), 'x');
        EXPECT_EQ(door.last_key_local, 0);
    }
}

TEST_F(TimedKeyTest, EscapeAloneAndSequencesOfNoKey)
{
    door.escape_quiet_ms = 0;  // the default, 200 ms
    type("\x1b");
    int64_t start = now_ms();
    EXPECT_EQ(door_get_ext_key(-1), 27);
    EXPECT_EQ(now_ms() - start, 200);
    // Escape, then a byte that starts no sequence: both as typed.
    type("\x1bq");
    EXPECT_EQ(door_get_ext_key(0), 27);
    EXPECT_EQ(door_get_ext_key(0), 'q');
    // A sequence of no known key is passed over; a broken one leaves Escape.
    type("\x1b[99~\x1b[\r");
    // The longer quiet time plays no part here: the carriage return is already queued and breaks
    // the sequence, so Escape comes at once and the other two bytes follow as typed.
    door.escape_quiet_ms = 500;
    start = now_ms();
    EXPECT_EQ(door_get_ext_key(-1), 27);
    EXPECT_EQ(now_ms() - start, 0);
    EXPECT_EQ(door_get_ext_key(0), '[');
    EXPECT_EQ(door_get_ext_key(0), 13);
    // A flood of parameters ends as no key.
    type("\x1b[" + std::string(40, '1') + "~y");
    EXPECT_EQ(door_get_ext_key(0), '1');
}

// The rest arrives after 150 ms, inside the default quiet time of 200 ms, so Escape is held back
// and joined with it. A longer delay would give a plain 27 first.
TEST_F(TimedKeyTest, SplitSequenceWaitsForItsRest)
{
    static std::string rest;
    static int64_t due = 0;
    door.kernel_hook = [] {
        if (!rest.empty() && clock_instance().steady_ms() >= due) {
            for (char ch : rest) door_buffer_key(static_cast<uint8_t>(ch), 0);
            rest.clear();
        }
    };
    for (const SequenceCase& c : {SequenceCase{"[A", door_key_up}, SequenceCase{"OP", door_key_f1},
                                  SequenceCase{"[1~", door_key_home}}) {
        type("\x1b");
        rest = c.bytes;
        due = now_ms() + 150;
        EXPECT_EQ(door_get_ext_key(-1), c.key);
    }
    // Split after the introducer too.
    type("\x1b[");
    rest = "5~";
    due = now_ms() + 150;
    EXPECT_EQ(door_get_ext_key(-1), door_key_page_up);
}

// The sysop's 0 and 0x48 become the same key code as the caller's cursor sequence, but a sysop's
// Escape is returned at once and never starts a sequence.
TEST_F(TimedKeyTest, SysopsExtendedKeysAndEscape)
{
    door_buffer_key(0, 1);
    door_buffer_key(0x48, 1);
    door_buffer_key(27, 1);
    door_buffer_key('[', 1);
    EXPECT_EQ(door_get_ext_key(0), door_key_up);
    EXPECT_EQ(door.last_key_local, 1);
    EXPECT_EQ(door_get_ext_key(0), 27);
    EXPECT_EQ(door_get_ext_key(0), '[');
    // The caller's Escape is not joined by the sysop's keys.
    type("\x1b");
    door_buffer_key('[', 1);
    door_buffer_key('A', 1);
    EXPECT_EQ(door_get_ext_key(0), 27);
    EXPECT_EQ(door_get_ext_key(0), '[');
}

}  // namespace
