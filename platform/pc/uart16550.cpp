// The 16550A model: registers, divisor latch, FIFOs, interrupt
// identification, loopback and modem lines.
#include "platform/pc/uart16550.h"

#include <cstring>

namespace vesk {

namespace {

bool fifo_on(const Uart16550& u) { return u.fcr & uart_fcr_enable; }
bool loopback(const Uart16550& u) { return u.mcr & uart_mcr_loop; }

int capacity(const Uart16550& u) { return fifo_on(u) ? uart_fifo_size : 1; }

bool connected(const Uart16550& u) { return u.wire.transmit != nullptr; }

uint8_t pop(UartFifo& f)
{
    if (f.count == 0) return 0;
    uint8_t b = f.bytes[0];
    std::memmove(f.bytes, f.bytes + 1, --f.count);
    return b;
}

void drop_front(UartFifo& f, size_t n)
{
    if (n == f.count) {
        f.count = 0;
        return;
    }
    std::memmove(f.bytes, f.bytes + n, f.count - n);
    f.count = uint8_t(f.count - n);
}

void clear_rx(Uart16550& u)
{
    u.rx.count = 0;
    u.timeout_armed = false;
}

// Whether a byte for the transmitter may join the run: the chip gathers,
// nothing waits before it (a refused rest, the FIFO) and the register
// written is the holding register (no divisor latch, no loopback). Looked
// at again after every change of these outside the inline path.
void reopen_run(Uart16550& u)
{
    u.run_open = u.gathering && !u.run_held && u.tx.count == 0 && !(u.lcr & uart_lcr_divisor) &&
                 !loopback(u);
}

// Gives the run to the wire; whether a byte moved. A refused rest holds
// the transmitter until the wire takes it (its end raises the transmit
// interrupt, as an emptied FIFO's does).
bool hand_over_run(Uart16550& u)
{
    if (u.run_count == 0) return false;
    size_t n = u.wire.transmit ? u.wire.transmit(u.wire.context, u.run, u.run_count) : u.run_count;
    if (n > u.run_count) n = u.run_count;
    const bool was_held = u.run_held;
    if (n < u.run_count) {
        std::memmove(u.run, u.run + n, u.run_count - n);
        u.run_count = uint16_t(u.run_count - n);
        u.run_held = true;
        u.run_open = false;
        u.thre_pending = false;
        return n > 0;
    }
    u.run_count = 0;
    u.run_held = false;
    reopen_run(u);
    if (was_held && u.tx.count == 0) u.thre_pending = true;
    return true;
}

// What the run holds goes before anything else that reaches the wire.
void hand_over_accepted(Uart16550& u)
{
    if (u.run_count && !u.run_held) hand_over_run(u);
}

void clear_tx(Uart16550& u)
{
    // The run's bytes were handed over, but for what the wire refused,
    // which goes with the FIFO's.
    hand_over_accepted(u);
    u.run_count = 0;
    u.run_held = false;
    u.tx.count = 0;
    u.thre_pending = true;
}

// The line states the chip sees now: from its own outputs in loopback,
// from the wire otherwise.
uint8_t line_states(const Uart16550& u)
{
    if (loopback(u)) {
        return uint8_t(((u.mcr & uart_mcr_rts) ? uart_msr_cts : 0) |
                       ((u.mcr & uart_mcr_dtr) ? uart_msr_dsr : 0) |
                       ((u.mcr & uart_mcr_out1) ? uart_msr_ri : 0) |
                       ((u.mcr & uart_mcr_out2) ? uart_msr_dcd : 0));
    }
    if (!connected(u)) return 0;
    bool dcd = u.wire.carrier && u.wire.carrier(u.wire.context);
    return uint8_t(uart_msr_cts | uart_msr_dsr | (dcd ? uart_msr_dcd : 0));
}

void follow_lines(Uart16550& u)
{
    uint8_t now = line_states(u);
    uint8_t changed = uint8_t((u.msr ^ now) & uart_msr_lines);
    // Each line state's change bit sits four bits below it; RI reports its
    // trailing edge only.
    uint8_t deltas = uint8_t(uint8_t(changed >> 4) &
                             (uart_msr_delta_cts | uart_msr_delta_dsr | uart_msr_delta_dcd));
    if ((u.msr & uart_msr_ri) && !(now & uart_msr_ri)) deltas |= uart_msr_ri_ended;
    u.msr = uint8_t(now | (u.msr & uart_msr_changes) | deltas);
}

// Hands the run, then the transmit FIFO to the wire (the FIFO to the
// receiver in loopback); returns whether a byte moved.
bool transmit_fifo(Uart16550& u)
{
    const bool ran = hand_over_run(u);
    if (u.run_held || u.tx.count == 0) return ran;
    size_t n = 0;
    if (loopback(u)) {
        while (u.tx.count > n && u.rx.count < capacity(u)) u.rx.bytes[u.rx.count++] = u.tx.bytes[n++];
        if (n) u.timeout_armed = true;
    } else if (connected(u)) {
        n = u.wire.transmit(u.wire.context, u.tx.bytes, u.tx.count);
        if (n > u.tx.count) n = u.tx.count;
    }
    if (n == 0) return ran;
    drop_front(u.tx, n);
    if (u.tx.count == 0) u.thre_pending = true;
    return true;
}

bool transmit(Uart16550& u)
{
    const bool moved = transmit_fifo(u);
    reopen_run(u);
    return moved;
}

bool receive(Uart16550& u)
{
    // The far end sends only while RTS is up (hardware flow control).
    if (loopback(u) || !connected(u) || !u.wire.receive || !(u.mcr & uart_mcr_rts)) return false;
    size_t room = size_t(capacity(u) - u.rx.count);
    size_t n = room ? u.wire.receive(u.wire.context, u.rx.bytes + u.rx.count, room) : 0;
    if (n > room) n = room;
    u.rx.count = uint8_t(u.rx.count + n);
    // New bytes restart the character timer; it runs out once nothing follows.
    if (n) u.timeout_armed = false;
    bool more = u.wire.receive_waiting && u.wire.receive_waiting(u.wire.context);
    if (u.rx.count > 0 && !more) u.timeout_armed = true;
    return n > 0;
}

void write_mcr(Uart16550& u, uint8_t value)
{
    hand_over_accepted(u);
    auto dtr_out = [](uint8_t mcr) { return (mcr & uart_mcr_dtr) && !(mcr & uart_mcr_loop); };
    bool before = dtr_out(u.mcr);
    u.mcr = value & uart_mcr_bits;
    if (loopback(u)) u.gathering = false;
    bool after = dtr_out(u.mcr);
    if (before != after && connected(u) && u.wire.set_dtr) u.wire.set_dtr(u.wire.context, after);
    follow_lines(u);
    transmit(u);
}

void write_fcr(Uart16550& u, uint8_t value)
{
    if ((value & uart_fcr_enable) != (u.fcr & uart_fcr_enable)) {
        clear_rx(u);
        clear_tx(u);
    }
    if (!(value & uart_fcr_enable)) {
        u.fcr = 0;
        return;
    }
    if (value & uart_fcr_clear_receive) clear_rx(u);
    if (value & uart_fcr_clear_transmit) clear_tx(u);
    u.fcr = value & uart_fcr_kept;
}

}  // namespace

void uart_reset(Uart16550& uart)
{
    UartWire wire = uart.wire;
    uart = Uart16550{};
    uart.wire = wire;
    uart.msr = line_states(uart);
}

bool uart_interrupt_output(const Uart16550& uart)
{
    return (uart.mcr & uart_mcr_out2) && !(uart_identification(uart) & uart_iir_none);
}

uint8_t uart_read_register(Uart16550& u, uint8_t reg)
{
    reg &= uart_register_mask;
    if (reg == uart_iir_fcr || reg == uart_lsr) return uart_read(u, reg);
    const bool dlab = u.lcr & uart_lcr_divisor;
    switch (reg) {
    case uart_data:
        if (dlab) return uint8_t(u.divisor & 0xFF);
        {
            uint8_t b = pop(u.rx);
            if (u.rx.count == 0) u.timeout_armed = false;
            return b;
        }
    case uart_ier: return dlab ? uint8_t(u.divisor >> 8) : u.ier;
    case uart_lcr: return u.lcr;
    case uart_mcr: return u.mcr;
    case uart_msr: {
        hand_over_accepted(u);  // the carrier as it is after the run
        follow_lines(u);
        uint8_t value = u.msr;
        u.msr &= uart_msr_lines;
        return value;
    }
    default: return u.scratch;
    }
}

namespace {

void write_register(Uart16550& u, uint8_t reg, uint8_t value)
{
    const bool dlab = u.lcr & uart_lcr_divisor;
    switch (reg & uart_register_mask) {
    case uart_data:
        if (dlab) {
            u.divisor = uint16_t((u.divisor & 0xFF00) | value);
            u.divisor_written = true;
            return;
        }
        // An empty transmitter hands the byte straight to a wire that takes it.
        if (u.tx.count == 0 && u.run_count == 0 && !loopback(u) && connected(u) &&
            u.wire.transmit(u.wire.context, &value, 1) == 1) {
            u.thre_pending = true;
            return;
        }
        u.thre_pending = false;
        if (u.tx.count < capacity(u)) u.tx.bytes[u.tx.count++] = value;
        transmit(u);
        return;
    case uart_ier:
        if (dlab) {
            u.divisor = uint16_t((u.divisor & 0x00FF) | (value << 8));
            u.divisor_written = true;
            return;
        }
        // Switching the transmit interrupt on with the holding register
        // empty raises it at once.
        if (!(u.ier & uart_ier_transmit) && (value & uart_ier_transmit) && u.tx.count == 0)
            u.thre_pending = true;
        u.ier = value & uart_ier_bits;
        return;
    case uart_iir_fcr: write_fcr(u, value); return;
    case uart_lcr:
        hand_over_accepted(u);
        if ((u.lcr & uart_lcr_divisor) && !(value & uart_lcr_divisor) && u.divisor_written) {
            u.divisor_written = false;
            if (u.divisor && connected(u) && u.wire.set_speed)
                u.wire.set_speed(u.wire.context, uart_divisor_base / u.divisor);
        }
        u.lcr = value;
        return;
    case uart_mcr: write_mcr(u, value); return;
    case uart_lsr:
    case uart_msr: return;  // read-only here
    default: u.scratch = value; return;
    }
}

}  // namespace

void uart_write_register(Uart16550& u, uint8_t reg, uint8_t value)
{
    write_register(u, reg, value);
    reopen_run(u);
}

bool uart_transmit(Uart16550& uart) { return transmit(uart); }

void uart_hand_over_run(Uart16550& uart) { hand_over_run(uart); }

size_t uart_take_unsent(Uart16550& uart, uint8_t* bytes)
{
    size_t n = uart.run_count;
    std::memcpy(bytes, uart.run, n);
    uart.run_count = 0;
    uart.run_held = false;
    if (!loopback(uart)) {
        std::memcpy(bytes + n, uart.tx.bytes, uart.tx.count);
        n += uart.tx.count;
        uart.tx.count = 0;
    }
    if (uart.tx.count == 0) uart.thre_pending = true;
    reopen_run(uart);
    return n;
}

void uart_gather_begin(Uart16550& uart)
{
    uart.gathering = connected(uart) && !loopback(uart);
    reopen_run(uart);
}

void uart_gather_end(Uart16550& uart)
{
    uart.gathering = uart.run_open = false;
    hand_over_accepted(uart);
}

bool uart_service(Uart16550& uart)
{
    follow_lines(uart);
    bool sent = transmit(uart);
    bool received = receive(uart);
    return sent || received;
}

}  // namespace vesk
