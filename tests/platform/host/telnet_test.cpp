// The telnet filter: commands out of the data, answers to negotiation, 0xFF
// doubled on output.
#include <gtest/gtest.h>

#include "platform/host/telnet.h"

using namespace vesk;

namespace {

std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list) s.push_back(char(b));
    return s;
}

// The data a fresh filter takes from the bytes in two reads cut at cut (at
// 0 or the end: one read), with its replies.
std::string take_cut(TelnetFilter& filter, const std::string& in, size_t cut, std::string& reply)
{
    const auto* p = reinterpret_cast<const uint8_t*>(in.data());
    std::string data = filter.take(p, cut, reply);
    return data + filter.take(p + cut, in.size() - cut, reply);
}

TEST(TelnetFilter, TakesCommandsOutOfTheData)
{
    struct Case {
        std::string in, data, reply;
    } cases[] = {
        {"abc", "abc", ""},
        {bytes({'a', 255, 255, 'b'}), bytes({'a', 255, 'b'}), ""},
        {bytes({255, 253, 24, 'x'}), "x", bytes({255, 252, 24})},       // DO TTYPE -> WONT
        {bytes({255, 251, 31, 'y'}), "y", bytes({255, 254, 31})},       // WILL NAWS -> DONT
        {bytes({255, 253, 1, 255, 251, 3}), "", ""},                    // agreements
        {bytes({255, 250, 24, 0, 'v', 't', 255, 240, 'z'}), "z", ""},  // subnegotiation
        {bytes({'1', '\r', 0, '2', '\r', '\n'}), "1\r2\r", ""},         // CR NUL, CR LF
        {bytes({255, 241, 'n'}), "n", ""},                              // NOP
    };
    // Whole, and split in two at every place: a command cut between reads
    // is the same command.
    for (const auto& c : cases)
        for (size_t cut = 0; cut <= c.in.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << testing::PrintToString(c.in) << " cut at " << cut);
            TelnetFilter filter;
            std::string reply;
            EXPECT_EQ(take_cut(filter, c.in, cut, reply), c.data);
            EXPECT_EQ(reply, c.reply);
        }
}

TEST(TelnetFilter, KeepsStateAcrossReads)
{
    TelnetFilter filter;
    std::string reply;
    std::string a = bytes({'a', 255}), b = bytes({255, 'b'});
    std::string data = filter.take(reinterpret_cast<const uint8_t*>(a.data()), a.size(), reply);
    data += filter.take(reinterpret_cast<const uint8_t*>(b.data()), b.size(), reply);
    EXPECT_EQ(data, bytes({'a', 255, 'b'}));
}

TEST(TelnetFilter, DoublesTheCommandByteOnOutput)
{
    std::string out = bytes({'x', 255, 'y'});
    EXPECT_EQ(TelnetFilter::escape(reinterpret_cast<const uint8_t*>(out.data()), out.size()),
              bytes({'x', 255, 255, 'y'}));
    // The door asks for echo by the server, suppress-go-ahead and binary.
    EXPECT_EQ(TelnetFilter::opening(),
              bytes({255, 251, 1, 255, 251, 3, 255, 253, 3, 255, 251, 0, 255, 253, 0}));
}

// Asked for its terminal type, a client agrees and names it, or refuses;
// a name is read only after the door asked, and a long one is bounded.
TEST(TelnetFilter, AsksForTheTerminalType)
{
    const std::string send = bytes({255, 250, 24, 1, 255, 240});
    struct Case {
        bool ask;
        std::string in, reply;
        TelnetFilter::TerminalType state;
        std::string name;
    } cases[] = {
        {true, bytes({255, 251, 24}) + bytes({255, 250, 24, 0}) + "XTERM-256COLOR" + bytes({255, 240}),
         send, TelnetFilter::TerminalType::answered, "XTERM-256COLOR"},
        {true, bytes({255, 252, 24}), "", TelnetFilter::TerminalType::refused, ""},
        {false, bytes({255, 250, 24, 0}) + "xterm" + bytes({255, 240}), "",
         TelnetFilter::TerminalType::not_asked, ""},
        {true, bytes({255, 250, 24, 0}) + std::string(100, 'x') + bytes({255, 240}), "",
         TelnetFilter::TerminalType::answered, std::string(40, 'x')},
    };
    for (const auto& c : cases)
        for (size_t cut = 0; cut <= c.in.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << testing::PrintToString(c.in) << " cut at " << cut);
            TelnetFilter filter;
            if (c.ask) {
                EXPECT_EQ(filter.ask_terminal_type(), bytes({255, 253, 24}));
            }
            std::string reply;
            EXPECT_EQ(take_cut(filter, c.in, cut, reply), "");
            EXPECT_EQ(reply, c.reply);
            EXPECT_EQ(filter.terminal_type_state(), c.state);
            EXPECT_EQ(filter.terminal_type(), c.name);
        }
}

}  // namespace
