// A door session set up in the control block without start-up: fake clock,
// input buffer, local screen, the built-in status-line layout and its keys,
// the default texts, and recorders for the session's end and the kernel's
// messages. Program ends return to the test (exit_no_terminate).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "door/control.h"
#include "platform/clock.h"
#include "serial/serial.h"

// The caller's line: bytes to feed, carrier, and the hang-ups it saw. The
// carrier follows DTR, as a modem hangs up when DTR drops.
class FakeLine : public SerialDevice {
public:
    bool carrier_present = true;
    bool dtr = true;
    int dtr_drops = 0;
    std::deque<uint8_t> inbound;
    std::string sent;

    bool carrier() override { return carrier_present && dtr; }
    void set_dtr(bool raise) override
    {
        if (!raise && dtr) ++dtr_drops;
        dtr = raise;
    }
    bool outbound_pending() override { return false; }
    bool inbound_pending() override { return !inbound.empty(); }
    void clear_outbound() override {}
    void clear_inbound() override { inbound.clear(); }
    uint8_t get_char() override
    {
        const uint8_t byte = inbound.front();
        inbound.pop_front();
        return byte;
    }
    void send(const uint8_t* bytes, uint16_t length) override
    {
        sent.append(reinterpret_cast<const char*>(bytes), length);
    }
};

struct BufferedKey {
    uint8_t key;
    uint8_t local;
    bool operator==(const BufferedKey&) const = default;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the session remote at 9600 BPS over the fake line.
    void use_remote_line();
    // Runs the kernel once more after a session end returned to the test.
    void run_kernel_again();
    // The keys the kernel put into the input buffer, in order.
    std::vector<BufferedKey> buffered_keys() const;

    // Cells of the local screen, 1-based.
    static std::string row_text(int row);
    static uint8_t attribute_at(int column, int row);
    static std::string attributes_of_row(int row);

    FakeClock clock{};
    FakeLine line{};
    int64_t start = 0;
    std::vector<uint8_t> key_array;
    std::vector<uint8_t> source_array;

};

// Errorlevels of the session ends and the texts the kernel showed, in order.
extern std::vector<int> session_exits;
extern std::vector<std::string> session_messages;
