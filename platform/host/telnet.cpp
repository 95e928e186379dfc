// The telnet filter: a byte state machine over received data.
#include "platform/host/telnet.h"

namespace vesk {

namespace {
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t opt_binary = 0, opt_echo = 1, opt_sga = 3, opt_ttype = 24;
constexpr uint8_t ttype_is = 0, ttype_send = 1;
// A subnegotiation longer than this is not one the door reads.
constexpr size_t subnegotiation_max = 42;

// The casts to char keep the byte values, so 255 goes out as the byte 0xFF even where char is
// signed.
std::string triple(uint8_t verb, uint8_t option)
{
    return std::string{char(IAC), char(verb), char(option)};
}
}  // namespace

// take stays silent when the peer agrees to these requests, so its option tests must match this
// list, or an agreement would be answered with a refusal.
std::string TelnetFilter::opening()
{
    return triple(WILL, opt_echo) + triple(WILL, opt_sga) + triple(DO, opt_sga) +
           triple(WILL, opt_binary) + triple(DO, opt_binary);
}

// The parse position lives in members, so a command cut off at the end of one read resumes in the
// next call. Answers are appended to reply, which is not cleared here.
std::string TelnetFilter::take(const uint8_t* bytes, size_t length, std::string& reply)
{
    std::string data;
    for (size_t i = 0; i < length; ++i) {
        uint8_t b = bytes[i];
        switch (state_) {
        // The CR itself was already passed on; only the byte after it is judged here, so 0D 0A 41
        // gives 0D 41. Any other byte, IAC included, falls through and is handled as ordinary
        // data.
        case State::carriage_return:
            state_ = State::data;
            // CR NUL and CR LF from a client in text mode mean a lone CR.
            if (b == 0 || b == '\n') break;
            [[fallthrough]];
        case State::data:
            if (b == IAC) {
                state_ = State::command;
            } else {
                data.push_back(char(b));
                if (b == '\r') state_ = State::carriage_return;
            }
            break;
        case State::command:
            if (b == IAC) {
                data.push_back(char(IAC));
                state_ = State::data;
            } else if (b == WILL || b == WONT || b == DO || b == DONT) {
                command_ = b;
                state_ = State::option;
            } else if (b == SB) {
                subnegotiation_.clear();
                state_ = State::subnegotiation;
            } else {
                state_ = State::data;  // NOP, GA, AYT and the like carry no data
            }
            break;
        case State::option: {
            bool wanted = b == opt_binary || b == opt_echo || b == opt_sga;
            // The state stays asked after a WILL, until the name arrives in a subnegotiation. When
            // no question is open, a WILL for this option falls to the refusal below.
            if (b == opt_ttype && terminal_type_state_ == TerminalType::asked &&
                (command_ == WILL || command_ == WONT)) {
                if (command_ == WILL)
                    reply += std::string{char(IAC), char(SB), char(opt_ttype), char(ttype_send),
                                         char(IAC), char(SE)};
                else
                    terminal_type_state_ = TerminalType::refused;
                state_ = State::data;
                break;
            }
            // Agreements to what the door asked for need no answer; anything
            // else the peer offers or asks for is refused.
            if (command_ == WILL && !(b == opt_binary || b == opt_sga)) reply += triple(DONT, b);
            // WONT and DONT get no answer, which keeps the two sides from replying to each other
            // endlessly.
            if (command_ == DO && !wanted) reply += triple(WONT, b);
            state_ = State::data;
            break;
        }
        case State::subnegotiation:
            // Bytes beyond the limit are dropped, but parsing goes on to IAC SE so they never leak
            // into the data. The 42 bytes hold the option, the IS byte and 40 characters of name.
            if (b == IAC)
                state_ = State::subnegotiation_command;
            else if (subnegotiation_.size() < subnegotiation_max)
                subnegotiation_.push_back(char(b));
            break;
        case State::subnegotiation_command:
            if (b == SE) {
                end_subnegotiation();
                state_ = State::data;
                break;
            }
            // IAC IAC is a data byte 255 of the subnegotiation.
            if (b == IAC && subnegotiation_.size() < subnegotiation_max)
                subnegotiation_.push_back(char(b));
            state_ = State::subnegotiation;
            break;
        }
    }
    return data;
}

std::string TelnetFilter::escape(const uint8_t* bytes, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        out.push_back(char(bytes[i]));
        // A single 255 would start a command at the peer: 41 FF 42 goes out as 41 FF FF 42.
        if (bytes[i] == IAC) out.push_back(char(IAC));
    }
    return out;
}

// The caller must send the returned bytes. Asking again reopens the question, while the earlier
// name stays until a new answer replaces it.
std::string TelnetFilter::ask_terminal_type()
{
    terminal_type_state_ = TerminalType::asked;
    return triple(DO, opt_ttype);
}

void TelnetFilter::end_subnegotiation()
{
    // The size test must come before the two index reads. A rejected subnegotiation leaves the
    // state unchanged; one of exactly two bytes counts as answered with an empty name.
    if (terminal_type_state_ != TerminalType::asked || subnegotiation_.size() < 2 ||
        uint8_t(subnegotiation_[0]) != opt_ttype || uint8_t(subnegotiation_[1]) != ttype_is)
        return;
    terminal_type_ = subnegotiation_.substr(2);
    terminal_type_state_ = TerminalType::answered;
}

}  // namespace vesk
