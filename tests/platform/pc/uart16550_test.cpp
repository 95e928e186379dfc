// The 16550A model alone, as scripts of register writes and reads against a
// wire the test holds: divisor latch, FIFOs and trigger levels, interrupt
// identification and its priorities, the transmit interrupt, modem lines,
// loopback, and the run that gathers what is sent while the chip gathers.
#include "platform/pc/uart16550.h"

#include "tests/platform/pc/fake_wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk;

namespace {

enum class Op { write, read, service, give, carrier, room, gather, end, sent };

struct Step {
    Op op;
    uint8_t reg = 0;
    int value = 0;          // written, expected (read), carrier, room
    std::string bytes = {}; // given to the wire; what it has got (sent)
};

Step W(uint8_t reg, int value) { return {Op::write, reg, value}; }
Step R(uint8_t reg, int expected) { return {Op::read, reg, expected}; }
Step service() { return {Op::service}; }
Step give(const std::string& bytes) { return {Op::give, 0, 0, bytes}; }
Step carrier(bool on) { return {Op::carrier, 0, on}; }
Step room(int n) { return {Op::room, 0, n}; }
Step gather() { return {Op::gather}; }
Step end() { return {Op::end}; }
Step sent(const std::string& bytes) { return {Op::sent, 0, 0, bytes}; }

struct Script {
    const char* name;
    std::vector<Step> steps;
    std::string sent = "";             // what the wire got in the end
    std::vector<uint32_t> speeds = {};
    std::vector<int> dtr = {};
};

const Script scripts[] = {
    {"DivisorLatchSetsTheSpeedWhenClosed",
     {W(uart_lcr, 0x83), W(uart_data, 0x08), W(uart_ier, 0x00), R(uart_data, 0x08), R(uart_ier, 0x00),
      W(uart_lcr, 0x03), R(uart_lcr, 0x03), R(uart_ier, 0x00), W(uart_ier, 0x05), R(uart_ier, 0x05),
      W(uart_lcr, 0x83), R(uart_ier, 0x00), W(uart_lcr, 0x03)},
     "", {14400}},
    {"InterruptEnableKeepsFourBits", {W(uart_ier, 0xFF), R(uart_ier, 0x0F), W(uart_ier, 0), R(uart_ier, 0)}},
    {"FifoShowsInIdentification",
     {R(uart_iir_fcr, 0x01), W(uart_iir_fcr, 0xC1), R(uart_iir_fcr, 0xC1), W(uart_iir_fcr, 0x00),
      R(uart_iir_fcr, 0x01)}},
    // Trigger 4: seven bytes raise received data; below the trigger the
    // rest come by the time-out.
    {"TriggerLevelFour",
     {W(uart_mcr, 0x02), W(uart_iir_fcr, 0x41), W(uart_ier, 0x01), give("abcdefg"), room(0), service(),
      R(uart_lsr, 0x61), R(uart_iir_fcr, 0xC4), R(uart_data, 'a'), R(uart_data, 'b'), R(uart_data, 'c'),
      R(uart_data, 'd'), R(uart_iir_fcr, 0xCC), R(uart_data, 'e'), R(uart_data, 'f'), R(uart_data, 'g'), R(uart_iir_fcr, 0xC1),
      R(uart_lsr, 0x60)}},
    {"TriggerFourteenWaitsForFourteen",
     {W(uart_mcr, 0x02), W(uart_iir_fcr, 0xC1), W(uart_ier, 0x01), give("0123456789abcdefXY"), service(),
      R(uart_iir_fcr, 0xC4), R(uart_data, '0'), R(uart_data, '1'), R(uart_data, '2'),
      // 13 left with more waiting on the wire: no interrupt
      R(uart_iir_fcr, 0xC1), service(), R(uart_iir_fcr, 0xC4)}},
    // Below the trigger, with nothing more on the wire: the time-out.
    {"CharacterTimeOut",
     {W(uart_mcr, 0x02), W(uart_iir_fcr, 0x81), W(uart_ier, 0x01), give("hi"), service(), R(uart_iir_fcr, 0xCC),
      R(uart_data, 'h'), R(uart_iir_fcr, 0xCC), R(uart_data, 'i'), R(uart_iir_fcr, 0xC1)}},
    {"WithoutFifoOneByteAtATime",
     {W(uart_mcr, 0x02), W(uart_ier, 0x01), give("xyz"), service(), R(uart_iir_fcr, 0x04), R(uart_data, 'x'),
      R(uart_iir_fcr, 0x01), service(), R(uart_data, 'y'), service(), R(uart_data, 'z'),
      R(uart_lsr, 0x60)}},
    // The far end sends only while RTS is up: flow control holds the bytes
    // on the wire meanwhile.
    {"ReceiveWaitsWhileRtsIsDown",
     {W(uart_ier, 0x01), give("xy"), service(), R(uart_lsr, 0x60), R(uart_iir_fcr, 0x01),
      W(uart_mcr, 0x02), service(), R(uart_iir_fcr, 0x04), R(uart_data, 'x'), W(uart_mcr, 0x00),
      service(), R(uart_lsr, 0x60), W(uart_mcr, 0x02), service(), R(uart_data, 'y')}},
    // Switching the transmit interrupt on with an empty holding register
    // raises it; reading the identification answers it; a byte handed to
    // the wire empties the register and raises it again.
    {"TransmitHoldingRegisterEmpty",
     {R(uart_iir_fcr, 0x01), W(uart_ier, 0x02), R(uart_iir_fcr, 0x02), R(uart_iir_fcr, 0x01),
      W(uart_data, 'A'), R(uart_iir_fcr, 0x02), W(uart_ier, 0x00), R(uart_iir_fcr, 0x01)},
     "A"},
    // A wire that takes nothing: the FIFO fills (16 bytes, the 17th is
    // lost), the holding register is not empty; the wire takes them later.
    {"TransmitFifoWaitsForTheWire",
     {W(uart_iir_fcr, 0x01), room(0), W(uart_ier, 0x02), R(uart_iir_fcr, 0xC2),
      W(uart_data, '0'), W(uart_data, '1'), W(uart_data, '2'), W(uart_data, '3'), W(uart_data, '4'),
      W(uart_data, '5'), W(uart_data, '6'), W(uart_data, '7'), W(uart_data, '8'), W(uart_data, '9'),
      W(uart_data, 'a'), W(uart_data, 'b'), W(uart_data, 'c'), W(uart_data, 'd'), W(uart_data, 'e'),
      W(uart_data, 'f'), W(uart_data, 'g'), R(uart_lsr, 0x00), R(uart_iir_fcr, 0xC1), room(4),
      service(), R(uart_lsr, 0x00), room(100), service(), R(uart_lsr, 0x60), R(uart_iir_fcr, 0xC2)},
     "0123456789abcdef"},
    {"ClearingTheTransmitFifo",
     {W(uart_iir_fcr, 0x01), room(0), W(uart_data, 'a'), W(uart_data, 'b'), W(uart_iir_fcr, 0x05),
      R(uart_lsr, 0x60), room(10), service()},
     ""},
    // Received data comes before the transmit interrupt, which comes before
    // a modem status change.
    {"IdentificationPriorities",
     {W(uart_mcr, 0x02), W(uart_ier, 0x0B), R(uart_msr, 0xB0), carrier(false), give("k"), service(),
      R(uart_iir_fcr, 0x04), R(uart_data, 'k'), R(uart_iir_fcr, 0x02), R(uart_iir_fcr, 0x00),
      R(uart_msr, 0x38), R(uart_iir_fcr, 0x01)}},
    {"ModemControlDrivesDtr",
     {W(uart_mcr, 0x0B), R(uart_mcr, 0x0B), W(uart_mcr, 0x0A), W(uart_mcr, 0x0A), W(uart_mcr, 0xFF),
      R(uart_mcr, 0x1F)},
     "", {}, {1, 0}},
    // Loopback: what is sent comes back, the modem status mirrors the
    // control lines, and nothing reaches the wire.
    {"Loopback",
     {W(uart_mcr, 0x1A), R(uart_msr, 0x92), W(uart_data, 'L'), R(uart_lsr, 0x61), R(uart_data, 'L'),
      W(uart_mcr, 0x03), R(uart_msr, 0xB2)},
     "", {}, {1}},
    {"ScratchRegister", {W(uart_scratch, 0x5A), R(uart_scratch, 0x5A)}},
    // While gathering, sent bytes leave the holding register empty at once
    // and reach the wire together at the end.
    {"GatheredBytesGoAsOneRun",
     {W(uart_iir_fcr, 0x01), W(uart_ier, 0x02), gather(), R(uart_iir_fcr, 0xC2), W(uart_data, 'a'),
      R(uart_lsr, 0x60), R(uart_iir_fcr, 0xC2), W(uart_data, 'b'), W(uart_data, 'c'), sent(""), end(),
      sent("abc"), R(uart_iir_fcr, 0xC2), R(uart_iir_fcr, 0xC1)},
     "abc"},
    // The run goes to the wire before what touches the wire: DTR, the speed,
    // the carrier, loopback.
    {"TheRunGoesBeforeTheLinesChange",
     {W(uart_mcr, 0x03), gather(), W(uart_data, 'a'), W(uart_mcr, 0x02), sent("a"), W(uart_data, 'b'),
      W(uart_lcr, 0x83), W(uart_data, 0x0C), W(uart_lcr, 0x03), sent("ab"), W(uart_data, 'c'),
      R(uart_msr, 0xB0), sent("abc"), W(uart_data, 'd'), W(uart_mcr, 0x12), sent("abcd"), W(uart_data, 'L'),
      R(uart_data, 'L'), end()},
     "abcd", {9600}, {1, 0}},
    // What the wire refuses of a run holds the transmitter as a full FIFO
    // would: not empty, no transmit interrupt, later bytes behind it; the
    // wire takes it at the service, and the emptied transmitter interrupts.
    {"ARefusedRunHoldsTheTransmitter",
     {W(uart_iir_fcr, 0x01), W(uart_ier, 0x02), room(2), gather(), W(uart_data, 'a'), W(uart_data, 'b'),
      W(uart_data, 'c'), W(uart_data, 'd'), end(), sent("ab"), R(uart_lsr, 0x00), R(uart_iir_fcr, 0xC1),
      gather(), W(uart_data, 'e'), end(), R(uart_lsr, 0x00), room(1), service(), sent("abc"),
      R(uart_lsr, 0x00), room(100), service(), sent("abcde"), R(uart_lsr, 0x60), R(uart_iir_fcr, 0xC2)},
     "abcde"},
    // Clearing the transmit FIFO drops what the wire refused, not what the
    // run had taken.
    {"ClearingDropsOnlyTheRefusedRest",
     {W(uart_iir_fcr, 0x01), gather(), W(uart_data, 'a'), W(uart_data, 'b'), W(uart_iir_fcr, 0x05),
      sent("ab"), room(1), W(uart_data, 'c'), W(uart_data, 'd'), end(), sent("abc"),
      W(uart_iir_fcr, 0x05), R(uart_lsr, 0x60), room(10), service()},
     "abc"},
};

class UartScripts : public testing::TestWithParam<Script> {};

TEST_P(UartScripts, RegistersBehaveAsTheChip)
{
    const Script& script = GetParam();
    FakeWire fake;
    Uart16550 uart;
    uart.wire = fake.wire();
    uart_reset(uart);
    for (size_t i = 0; i < script.steps.size(); ++i) {
        const Step& s = script.steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i);
        switch (s.op) {
        case Op::write: uart_write(uart, s.reg, uint8_t(s.value)); break;
        case Op::read: EXPECT_EQ(int(uart_read(uart, s.reg)), s.value) << "register " << int(s.reg); break;
        case Op::service: uart_service(uart); break;
        case Op::give: fake.incoming += s.bytes; break;
        case Op::carrier: fake.carrier = s.value; break;
        case Op::room: fake.room = size_t(s.value); break;
        case Op::gather: uart_gather_begin(uart); break;
        case Op::end: uart_gather_end(uart); break;
        case Op::sent: EXPECT_EQ(fake.sent, s.bytes); break;
        }
    }
    EXPECT_EQ(fake.sent, script.sent);
    EXPECT_EQ(fake.speeds, script.speeds);
    EXPECT_EQ(fake.dtr, script.dtr);
}

INSTANTIATE_TEST_SUITE_P(Uart16550, UartScripts, testing::ValuesIn(scripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Uart16550, Out2GatesTheInterruptOutput)
{
    FakeWire fake;
    Uart16550 uart;
    uart.wire = fake.wire();
    uart_reset(uart);
    uart_write(uart, uart_ier, 0x02);
    EXPECT_FALSE(uart_interrupt_output(uart));
    uart_write(uart, uart_mcr, 0x08);
    EXPECT_TRUE(uart_interrupt_output(uart));
    uart_read(uart, uart_iir_fcr);
    EXPECT_FALSE(uart_interrupt_output(uart));
}

// A full run goes to the wire at once, in one piece.
TEST(Uart16550, AFullRunGoesWithoutWaitingForTheEnd)
{
    FakeWire fake;
    Uart16550 uart;
    uart.wire = fake.wire();
    uart_reset(uart);
    uart_gather_begin(uart);
    std::string bytes;
    for (int i = 0; i < uart_run_size + 3; ++i) {
        bytes += char('A' + i % 26);
        uart_write(uart, uart_data, uint8_t(bytes.back()));
    }
    EXPECT_EQ(fake.sent, bytes.substr(0, uart_run_size));
    EXPECT_EQ(fake.transmits, 1);
    uart_gather_end(uart);
    EXPECT_EQ(fake.sent, bytes);
    EXPECT_EQ(fake.transmits, 2);
}

}  // namespace
