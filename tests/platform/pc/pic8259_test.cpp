// The 8259 pair alone, as scripts of line changes, port writes and reads,
// and acknowledges: masks, edges, priorities, the cascade and
// end-of-interrupt commands.
#include "platform/pc/pic8259.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk;

namespace {

enum class Op { line, write, read, ack };

struct Step {
    Op op;
    int a;  // irq or port
    int b;  // level, value written, value read, or vector acknowledged (-1: none)
};

Step line(int irq, bool level) { return {Op::line, irq, level}; }
Step W(int port, int value) { return {Op::write, port, value}; }
Step R(int port, int value) { return {Op::read, port, value}; }
Step ack(int vector) { return {Op::ack, 0, vector}; }

struct Script {
    const char* name;
    std::vector<Step> steps;
};

const Script scripts[] = {
    {"MaskedLineWaitsForItsMaskBit",
     {line(4, true), ack(-1), R(0x20, 0x10), W(0x21, 0xA8), ack(0x0C), ack(-1), R(0x21, 0xA8)}},
    // A request is taken on the rising edge: a line held high asks once.
    {"RisingEdgeAsksOnce",
     {W(0x21, 0x00), line(3, true), ack(0x0B), W(0x20, 0x20), ack(-1), line(3, false), line(3, true),
      ack(0x0B)}},
    // Line 3 comes before line 4; while 3 is in service, 4 waits, and an
    // end of interrupt lets it through.
    {"FullyNestedPriority",
     {W(0x21, 0x00), line(4, true), line(3, true), ack(0x0B), ack(-1), W(0x20, 0x0B),
      R(0x20, 0x08), W(0x20, 0x20), ack(0x0C), W(0x20, 0x64), ack(-1), W(0x20, 0x0B), R(0x20, 0x00)}},
    // IRQ 10 is the slave's line 2, vector 72h; until both controllers have
    // their end of interrupt, nothing of the master's lower lines gets in.
    {"CascadedLineNeedsBothEnds",
     {W(0x21, 0x00), W(0xA1, 0xFB), line(10, true), ack(0x72), line(10, false), line(4, true),
      ack(-1), W(0xA0, 0x20), ack(-1), W(0x20, 0x20), ack(0x0C)}},
    {"SlaveMaskKeepsTheCascadeQuiet",
     {W(0x21, 0x00), line(10, true), ack(-1), R(0xA1, 0x9D), W(0xA1, 0x99), ack(0x72)}},
    {"InitialisationWordsSetTheBase",
     {W(0x20, 0x11), W(0x21, 0x50), W(0x21, 0x04), W(0x21, 0x01), R(0x21, 0x00), line(1, true),
      ack(0x51)}},
    {"OtherPortsReadFF", {R(0x22, 0xFF)}},
};

class PicScripts : public testing::TestWithParam<Script> {};

TEST_P(PicScripts, ControllersBehaveAsThePair)
{
    PicPair pair;
    pic_reset(pair, 0xB8, 0x9D);
    const auto& steps = GetParam().steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i);
        switch (s.op) {
        case Op::line: pic_set_line(pair, s.a, s.b != 0); break;
        case Op::write: pic_write(pair, uint16_t(s.a), uint8_t(s.b)); break;
        case Op::read: EXPECT_EQ(int(pic_read(pair, uint16_t(s.a))), s.b); break;
        case Op::ack:
            EXPECT_EQ(pic_pending(pair), s.b);
            EXPECT_EQ(pic_acknowledge(pair), s.b);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pic8259, PicScripts, testing::ValuesIn(scripts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
