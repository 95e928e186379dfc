// Keys and line input: the input buffer's limits, line editing, answers from
// a set, line control in local and remote sessions and the transmitter drain.
#include "term/input.h"

#include "term/output.h"
#include "tests/term/term_fixture.h"

namespace {

class InputTest : public TermTest {};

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

TEST_F(InputTest, DrainEndsAtMidnight)
{
    clock.set_seconds(1767225600 + 86399);  // one second before midnight
    line.pending_polls = -1;
    door_wait_drain(60000);
    EXPECT_LT(clock_ticks(), 100u);
}

}  // namespace
