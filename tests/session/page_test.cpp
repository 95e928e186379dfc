// Paging the sysop: the paging hours across midnight, the reason line, the
// rings on the fake clock, and the sysop's answer during them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/session/chat_fixture.h"
#include "session/chat.h"
#include "session/status_line.h"

using namespace vesk;

namespace {

// Hours are minutes since midnight, with the start included and the end left out. From 1320 to 120
// the span wraps round midnight, so 1320 and 119 are inside while 120 and 1319 are outside. Mode 2
// applies the hours, mode 1 ignores them, and mode 0 refuses even the full day from 0 to 1440.
TEST(PagingAllowed, HoursAcrossMidnightAndTheModes)
{
    struct Case {
        uint8_t mode;
        uint16_t start, end;
        int minute;
        bool allowed;
    };
    const Case cases[] = {
        {2, 1320, 120, 23 * 60 + 30, true},  // 22:00 to 02:00
        {2, 1320, 120, 60, true},
        {2, 1320, 120, 1320, true},
        {2, 1320, 120, 119, true},
        {2, 1320, 120, 120, false},
        {2, 1320, 120, 12 * 60, false},
        {2, 1320, 120, 1319, false},
        {2, 540, 1020, 540, true},  // 09:00 to 17:00
        {2, 540, 1020, 1019, true},
        {2, 540, 1020, 1020, false},
        {2, 540, 1020, 539, false},
        {2, 1440, 1440, 720, false},  // equal hours: never
        {2, 600, 600, 600, false},
        {1, 1440, 1440, 720, true},  // any hour
        {1, 540, 1020, 0, true},
        {0, 0, 1440, 720, false},    // paging off
    };
    for (const Case& c : cases) {
        // The cast prints the mode as a number; a uint8_t would go to the stream as a raw
        // character.
        SCOPED_TRACE(::testing::Message() << int(c.mode) << " " << c.start << "-" << c.end << " at " << c.minute);
        EXPECT_EQ(paging_allowed(c.mode, c.start, c.end, c.minute), c.allowed);
    }
}

using PageTest = ChatSessionTest;

const std::string unavailable = "\n\rSorry, the system operator is not available at this time.\n\r";
const std::string no_response = " No response.\n\r\n\r";

// std::count gives a signed difference; returning size_t lets callers compare with 2u or 0u
// without mixing signs.
size_t count_of(const std::string& text, char c) { return std::count(text.begin(), text.end(), c); }

TEST_F(PageTest, RingsWithinHoursAcrossMidnightAndRefusesOutside)
{
    struct Case {
        int hour, minute;
        bool rings;
    };
    for (Case c : {Case{23, 30, true}, Case{1, 0, true}, Case{12, 0, false}}) {
        SCOPED_TRACE(::testing::Message() << c.hour << ":" << c.minute);
        // The cases share one fixture. Without this reset the refused page at 12:00 would still
        // find the bells and the page count of the one at 1:00.
        timed.sent.clear();
        door.user_times_paged = 0;
        door.user_wants_chat = 0;
        door.paging_start = 1320;
        door.paging_end = 120;
        door.page_duration = 2;
        at_time(c.hour, c.minute);
        // All input is queued ahead, since door_page returns only when the page is over. A reason
        // is typed just where the page will ring; the lone Enter that follows serves both
        // outcomes.
        if (c.rings) caller_types("help\r");
        caller_types("\r");
        door_page();
        EXPECT_EQ(timed.sent.find(unavailable) != std::string::npos, !c.rings);
        EXPECT_EQ(door.user_times_paged, c.rings ? 1 : 0);
        EXPECT_EQ(door.user_wants_chat, c.rings ? 1 : 0);
        // A page_duration of 2 gives two bells.
        EXPECT_EQ(count_of(timed.sent, '\a'), c.rings ? 2u : 0u);
    }
}

TEST_F(PageTest, EqualHoursRefuseUnlessPagingAtAnyHour)
{
    // The first page runs with the hours and mode that the set-up leaves, so a change of those
    // defaults can break this half.
    at_time(12, 0);
    caller_types("\r");
    door_page();
    EXPECT_NE(timed.sent.find(unavailable), std::string::npos);
    EXPECT_EQ(door.user_times_paged, 0);

    // The refusal text of the first page must go, or the search after the second page would find
    // it again.
    timed.sent.clear();
    door.paging_mode = 1;
    door.page_duration = 1;
    door.paging_status_page = 7;  // a layout may ask for its page while paging
    door_set_statusline(0);
    caller_types("help\r\r");
    door_page();
    EXPECT_EQ(timed.sent.find(unavailable), std::string::npos);
    EXPECT_EQ(door.user_times_paged, 1);
    EXPECT_EQ(status_page, 7);
}

TEST_F(PageTest, BlankReasonRingsNothingAndLeavesTheStatusLine)
{
    door.paging_mode = 1;
    door_set_statusline(0);
    // Row 25 is the status line. The copy is taken after the line is drawn and before the page, so
    // the test need not spell out the layout's text.
    const std::string status_before = row_text(25);
    caller_types("\r");
    door_page();
    EXPECT_EQ(count_of(timed.sent, '\a'), 0u);
    EXPECT_EQ(timed.sent.find("Paging"), std::string::npos);
    EXPECT_EQ(door.user_times_paged, 0);
    EXPECT_EQ(door.user_wants_chat, 0);
    EXPECT_EQ(row_text(25), status_before);
    EXPECT_TRUE(log_messages.empty());
    EXPECT_EQ(door.current_attribute, 7);
}

TEST_F(PageTest, UnansweredPageRingsFifteenTimesASecondApart)
{
    // page_duration is not set here; the fifteen rings rest on the value from the set-up.
    door.paging_mode = 1;
    door_set_statusline(0);
    caller_types("I need help\r\r");
    door_page();

    // The reason line: the bracket in the caller's colour and the reason.
    const std::string bracket = "[" + std::string(77, '\xC4') + "]\n\r ";
    EXPECT_NE(timed.sent.find("\x1b[37m" + bracket + "I need help\n\r"), std::string::npos);
    EXPECT_STREQ(door.xi_text77, "I need help");
    EXPECT_EQ(cells(57, 25, 11), "[Want-Chat]");
    // 0xF0 is black on light grey with the blink bit: 0x80 + 0x70 + 0.
    EXPECT_EQ(attribute_at(57, 25), 0xF0);
    EXPECT_EQ(log_messages, std::vector<uint16_t>{8});

    const size_t paging = timed.sent.find("\n\rPaging system operator for chat");
    const size_t rings_end = timed.sent.find(no_response);
    ASSERT_NE(paging, std::string::npos);
    ASSERT_NE(rings_end, std::string::npos);
    // sent_ms runs parallel to sent, one time for each byte, so an index into the text also gives
    // the moment it went out.
    std::vector<int64_t> dots, bells;
    for (size_t i = paging; i < rings_end; ++i) {
        if (timed.sent[i] == '.') dots.push_back(timed.sent_ms[i]);
        if (timed.sent[i] == '\a') bells.push_back(timed.sent_ms[i]);
    }
    // These must be fatal checks, because the loop below indexes both vectors up to 14.
    ASSERT_EQ(dots.size(), 15u);
    ASSERT_EQ(bells.size(), 15u);
    for (size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(bells[i], dots[i]) << i;
        if (i > 0) {
            EXPECT_GE(dots[i] - dots[i - 1], 1000) << i;
            // The idle runs in the next test take about 50 ms each, so 150 ms of slack is some
            // three of them.
            EXPECT_LE(dots[i] - dots[i - 1], 1150) << i;
        }
    }
    const std::string ending = no_response + "Press [Enter] to continue" + "\n\r\n\r" + "\x1b[0;37;40m";
    // On shorter output the unsigned subtraction below would wrap and substr would throw.
    ASSERT_GE(timed.sent.size(), ending.size());
    EXPECT_EQ(timed.sent.substr(timed.sent.size() - ending.size()), ending);
    EXPECT_EQ(door.user_times_paged, 1);
}

TEST_F(PageTest, SysopsChatKeyDuringTheRingsAnswers)
{
    door.paging_mode = 1;
    door_set_statusline(0);
    // The scene is queued in playing order. Unlike the unanswered page, it has no Enter for a
    // closing prompt.
    caller_types("hello\r");
    idle_runs(30);          // about a second and a half of rings
    sysop_types(0x2E00);    // Alt-C
    caller_types("hi");
    sysop_types(0x2E00);    // and again to end chat
    door_page();

    EXPECT_NE(timed.sent.find("chat mode to talk with you"), std::string::npos);
    EXPECT_NE(timed.sent.find("Chat mode ended."), std::string::npos);
    EXPECT_EQ(timed.sent.find(no_response), std::string::npos);
    const size_t ended = timed.sent.find("Chat mode ended.");
    // The page stops at its next dot, without another bell.
    EXPECT_EQ(count_of(timed.sent.substr(ended), '.'), 2u);  // the text's own and the dot
    EXPECT_EQ(count_of(timed.sent.substr(ended), '\a'), 0u);
    EXPECT_EQ(door.user_wants_chat, 0);
    EXPECT_EQ(cells(57, 25, 11), std::string(11, ' '));
    // The unanswered page logs 8 alone; the chat adds 9 and 10.
    EXPECT_EQ(log_messages, (std::vector<uint16_t>{8, 9, 10}));
    EXPECT_EQ(door.current_attribute, 7);
}

}  // namespace
