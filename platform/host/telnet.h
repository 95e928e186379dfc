// The telnet protocol on a socket: commands and option negotiation are taken
// out of the input, 0xFF is doubled on output, and the door asks for binary
// transmission, echo by the server and suppress-go-ahead. It may also ask the
// client for its terminal type (to choose the caller's character set).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk {

class TelnetFilter {
public:
    // The bytes the door sends when the session begins.
    static std::string opening();
    // Feeds received bytes; returns the data bytes and appends to reply the
    // answers to the peer's negotiation.
    std::string take(const uint8_t* bytes, size_t length, std::string& reply);
    // Output with 0xFF doubled.
    static std::string escape(const uint8_t* bytes, size_t length);

    // The bytes that ask the client for its terminal type; the answer
    // arrives through take.
    std::string ask_terminal_type();
    enum class TerminalType { not_asked, asked, answered, refused };
    TerminalType terminal_type_state() const { return terminal_type_state_; }
    // The name the client reported (answered), at most 40 characters.
    const std::string& terminal_type() const { return terminal_type_; }

private:
    enum class State { data, command, option, subnegotiation, subnegotiation_command, carriage_return };
    void end_subnegotiation();

    State state_ = State::data;
    uint8_t command_ = 0;
    std::string subnegotiation_;  // the option and its bytes, bounded
    TerminalType terminal_type_state_ = TerminalType::not_asked;
    std::string terminal_type_;
};

}  // namespace vesk
