// The telnet protocol on a socket: commands and option negotiation are taken
// out of the input, 0xFF is doubled on output, and the door asks for binary
// transmission, echo by the server and suppress-go-ahead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TelnetFilter {
public:
    // The bytes the door sends when the session begins.
    static std::string opening();
    // Feeds received bytes; returns the data bytes and appends to reply the
    // answers to the peer's negotiation.
    std::string take(const uint8_t* bytes, size_t length, std::string& reply);
    // Output with 0xFF doubled.
    static std::string escape(const uint8_t* bytes, size_t length);

private:
    enum class State { data, command, option, subnegotiation, subnegotiation_command, carriage_return };
    State state_ = State::data;
    uint8_t command_ = 0;
};
