// The caller's line for tests: a serial device that records every byte the
// caller would receive, offers scripted bytes as received input, and
// reports a carrier and a transmitter that the test controls. The carrier
// follows DTR, as a modem hangs up when DTR drops, unless the test says the
// line keeps its carrier.
#pragma once

#include "serial/serial.h"

#include <deque>
#include <string>
#include <vector>

using namespace vesk;

class FakeLine : public SerialDevice {
public:
    std::string sent;                 // every byte sent, in order
    std::vector<std::string> blocks;  // each send call's bytes
    std::deque<uint8_t> inbound;
    bool carrier_present = true;
    bool carrier_follows_dtr = true;
    bool dtr = true;
    int dtr_drops = 0;
    std::vector<bool> dtr_calls;
    int pending_polls = 0;            // outbound_pending answers true this many times; -1: always
    int pending_asked = 0;
    int opens = 0, closes = 0, inbound_clears = 0;

    void open() override { ++opens; }
    void close() override { ++closes; }
    bool carrier() override { return carrier_present && (dtr || !carrier_follows_dtr); }
    void set_dtr(bool raise) override
    {
        dtr_calls.push_back(raise);
        if (!raise && dtr) ++dtr_drops;
        dtr = raise;
    }
    bool outbound_pending() override
    {
        ++pending_asked;
        if (pending_polls < 0) return true;
        if (pending_polls == 0) return false;
        --pending_polls;
        return true;
    }
    bool inbound_pending() override { return !inbound.empty(); }
    void clear_outbound() override {}
    void clear_inbound() override
    {
        ++inbound_clears;
        inbound.clear();
    }
    uint8_t get_char() override
    {
        if (inbound.empty()) return 0;
        uint8_t b = inbound.front();
        inbound.pop_front();
        return b;
    }
    void send(const uint8_t* bytes, uint16_t length) override
    {
        std::string block(reinterpret_cast<const char*>(bytes), length);
        sent += block;
        blocks.push_back(block);
    }
    void forget()
    {
        sent.clear();
        blocks.clear();
    }
};
