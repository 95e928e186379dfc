// A wire for the UART model that a test holds: bytes the caller sends,
// bytes the chip handed over, room, carrier, DTR changes and speeds.
#pragma once

#include "platform/pc/uart16550.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace vesk;

struct FakeWire {
    std::string incoming;   // bytes the caller has sent, not yet taken
    std::string sent;       // bytes the chip handed over
    size_t room = 1 << 20;  // how many more bytes the wire takes
    int transmits = 0;      // calls that handed bytes over
    bool carrier = true;
    std::vector<int> dtr;
    std::vector<uint32_t> speeds;

    UartWire wire()
    {
        UartWire w;
        w.context = this;
        w.receive = [](void* c, uint8_t* bytes, size_t room) {
            auto& f = *static_cast<FakeWire*>(c);
            size_t n = std::min(room, f.incoming.size());
            f.incoming.copy(reinterpret_cast<char*>(bytes), n);
            f.incoming.erase(0, n);
            return n;
        };
        w.receive_waiting = [](void* c) { return !static_cast<FakeWire*>(c)->incoming.empty(); };
        w.transmit = [](void* c, const uint8_t* bytes, size_t length) {
            auto& f = *static_cast<FakeWire*>(c);
            ++f.transmits;
            size_t n = std::min(length, f.room);
            f.sent.append(reinterpret_cast<const char*>(bytes), n);
            f.room -= n;
            return n;
        };
        w.carrier = [](void* c) { return static_cast<FakeWire*>(c)->carrier; };
        w.set_dtr = [](void* c, bool raise) { static_cast<FakeWire*>(c)->dtr.push_back(raise); };
        w.set_speed = [](void* c, uint32_t rate) { static_cast<FakeWire*>(c)->speeds.push_back(rate); };
        return w;
    }
};
