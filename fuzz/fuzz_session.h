// A remote session set up directly in the control block for the fuzz
// targets of the output side: a fake clock, a line that keeps what is sent
// (for the targets that look at it) and offers the keys the target gives it, the input buffer, and a
// kernel run that finds nothing else to do.
#pragma once

#include "door/control.h"
#include "door/runtime.h"
#include "platform/host/clock.h"
#include "platform/host/fake_clock.h"
#include "platform/pc/video.h"
#include "screen/screen.h"
#include "serial/serial.h"
#include "session/kernel.h"
#include "term/emulation.h"
#include "term/input.h"
#include "tests/support/bare_session.h"

#include <deque>
#include <string>

using namespace vesk;

class FuzzLine : public SerialDevice {
public:
    std::deque<uint8_t> inbound;
    std::string sent;  // what the caller received since the session started
    bool carrier() override { return true; }
    void set_dtr(bool) override {}
    bool outbound_pending() override { return false; }
    bool inbound_pending() override { return !inbound.empty(); }
    void clear_outbound() override {}
    void clear_inbound() override { inbound.clear(); }
    uint8_t get_char() override
    {
        if (inbound.empty()) return 0;
        const uint8_t b = inbound.front();
        inbound.pop_front();
        return b;
    }
    void send(const uint8_t* bytes, uint16_t length) override { sent.append(bytes, bytes + length); }
};

inline FuzzLine fuzz_line;
inline FakeClock fuzz_clock;
inline uint8_t fuzz_keys[256], fuzz_sources[256];

inline void fuzz_session_start()
{
    door_runtime_reset();
    clock_install(&fuzz_clock);
    serial_install_device(&fuzz_line);
    fuzz_line.inbound.clear();
    fuzz_line.sent.clear();
    bare_session_start({.keys = fuzz_keys, .sources = fuzz_sources, .slots = 256,
                        .baud_rate = 9600});
    static const EmulationHooks no_effects{[] {}, [] {}};
    door_emulation_install_hooks(&no_effects);
}
