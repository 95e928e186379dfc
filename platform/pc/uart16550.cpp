// The 16550A model: registers, divisor latch, FIFOs, interrupt
// identification, loopback and modem lines.
#include "platform/pc/uart16550.h"

#include <cstring>

namespace vesk {

namespace {

constexpr uint8_t lcr_dlab = 0x80;
constexpr uint8_t mcr_dtr = 0x01, mcr_rts = 0x02, mcr_out1 = 0x04, mcr_out2 = 0x08,
                  mcr_loop = 0x10;
constexpr uint8_t msr_cts = 0x10, msr_dsr = 0x20, msr_ri = 0x40, msr_dcd = 0x80;
constexpr uint8_t ier_received = 0x01, ier_transmit = 0x02, ier_modem = 0x08;

bool fifo_on(const Uart16550& u) { return u.fcr & 0x01; }
bool loopback(const Uart16550& u) { return u.mcr & mcr_loop; }

int capacity(const Uart16550& u) { return fifo_on(u) ? uart_fifo_size : 1; }

inline int trigger_level(const Uart16550& u)
{
    static const int levels[4] = {1, 4, 8, 14};
    return fifo_on(u) ? levels[u.fcr >> 6] : 1;
}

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

void clear_tx(Uart16550& u)
{
    u.tx.count = 0;
    u.thre_pending = true;
}

// The line states the chip sees now: from its own outputs in loopback,
// from the wire otherwise.
uint8_t line_states(const Uart16550& u)
{
    if (loopback(u)) {
        return uint8_t(((u.mcr & mcr_rts) ? msr_cts : 0) | ((u.mcr & mcr_dtr) ? msr_dsr : 0) |
                       ((u.mcr & mcr_out1) ? msr_ri : 0) | ((u.mcr & mcr_out2) ? msr_dcd : 0));
    }
    if (!connected(u)) return 0;
    bool dcd = u.wire.carrier && u.wire.carrier(u.wire.context);
    return uint8_t(msr_cts | msr_dsr | (dcd ? msr_dcd : 0));
}

void follow_lines(Uart16550& u)
{
    uint8_t now = line_states(u);
    uint8_t changed = uint8_t((u.msr ^ now) & 0xF0);
    uint8_t deltas = uint8_t(changed >> 4) & 0x0B;               // CTS, DSR, DCD changed
    if ((u.msr & msr_ri) && !(now & msr_ri)) deltas |= 0x04;     // RI's trailing edge
    u.msr = uint8_t(now | (u.msr & 0x0F) | deltas);
}

// Hands the transmit FIFO to the wire (to the receiver in loopback);
// returns whether a byte moved.
bool transmit(Uart16550& u)
{
    if (u.tx.count == 0) return false;
    size_t n = 0;
    if (loopback(u)) {
        while (u.tx.count > n && u.rx.count < capacity(u)) u.rx.bytes[u.rx.count++] = u.tx.bytes[n++];
        if (n) u.timeout_armed = true;
    } else if (connected(u)) {
        n = u.wire.transmit(u.wire.context, u.tx.bytes, u.tx.count);
        if (n > u.tx.count) n = u.tx.count;
    }
    if (n == 0) return false;
    drop_front(u.tx, n);
    if (u.tx.count == 0) u.thre_pending = true;
    return true;
}

bool receive(Uart16550& u)
{
    // The far end sends only while RTS is up (hardware flow control).
    if (loopback(u) || !connected(u) || !u.wire.receive || !(u.mcr & mcr_rts)) return false;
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
    auto dtr_out = [](uint8_t mcr) { return (mcr & mcr_dtr) && !(mcr & mcr_loop); };
    bool before = dtr_out(u.mcr);
    u.mcr = value & 0x1F;
    bool after = dtr_out(u.mcr);
    if (before != after && connected(u) && u.wire.set_dtr) u.wire.set_dtr(u.wire.context, after);
    follow_lines(u);
    transmit(u);
}

void write_fcr(Uart16550& u, uint8_t value)
{
    if ((value & 0x01) != (u.fcr & 0x01)) {
        clear_rx(u);
        clear_tx(u);
    }
    if (!(value & 0x01)) {
        u.fcr = 0;
        return;
    }
    if (value & 0x02) clear_rx(u);
    if (value & 0x04) clear_tx(u);
    u.fcr = value & 0xC9;
}

}  // namespace

void uart_reset(Uart16550& uart)
{
    UartWire wire = uart.wire;
    uart = Uart16550{};
    uart.wire = wire;
    uart.msr = line_states(uart);
}

uint8_t uart_identification(const Uart16550& u)
{
    uint8_t fifo_bits = fifo_on(u) ? 0xC0 : 0x00;
    if ((u.ier & ier_received) && u.rx.count >= trigger_level(u)) return fifo_bits | 0x04;
    if ((u.ier & ier_received) && fifo_on(u) && u.rx.count > 0 && u.timeout_armed)
        return fifo_bits | 0x0C;
    if ((u.ier & ier_transmit) && u.thre_pending) return fifo_bits | 0x02;
    if ((u.ier & ier_modem) && (u.msr & 0x0F)) return fifo_bits | 0x00;
    return fifo_bits | 0x01;
}

bool uart_interrupt_output(const Uart16550& uart)
{
    return (uart.mcr & mcr_out2) && !(uart_identification(uart) & 0x01);
}

uint8_t uart_read(Uart16550& u, uint8_t reg)
{
    reg &= 7;
    // The registers an interrupt handler reads most come first.
    if (reg == uart_iir_fcr) {
        uint8_t id = uart_identification(u);
        if ((id & 0x0F) == 0x02) u.thre_pending = false;  // reading it answers the interrupt
        return id;
    }
    if (reg == uart_lsr) {
        uint8_t empty = u.tx.count == 0 ? 0x60 : 0x00;  // holding register and transmitter empty
        return uint8_t((u.rx.count > 0 ? 0x01 : 0x00) | empty);
    }
    const bool dlab = u.lcr & lcr_dlab;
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
        follow_lines(u);
        uint8_t value = u.msr;
        u.msr &= 0xF0;
        return value;
    }
    default: return u.scratch;
    }
}

void uart_write(Uart16550& u, uint8_t reg, uint8_t value)
{
    const bool dlab = u.lcr & lcr_dlab;
    switch (reg & 7) {
    case uart_data:
        if (dlab) {
            u.divisor = uint16_t((u.divisor & 0xFF00) | value);
            u.divisor_written = true;
            return;
        }
        // An empty transmitter hands the byte straight to a wire that takes it.
        if (u.tx.count == 0 && !loopback(u) && connected(u) &&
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
        if (!(u.ier & ier_transmit) && (value & ier_transmit) && u.tx.count == 0)
            u.thre_pending = true;
        u.ier = value & 0x0F;
        return;
    case uart_iir_fcr: write_fcr(u, value); return;
    case uart_lcr:
        if ((u.lcr & lcr_dlab) && !(value & lcr_dlab) && u.divisor_written) {
            u.divisor_written = false;
            if (u.divisor && connected(u) && u.wire.set_speed)
                u.wire.set_speed(u.wire.context, 115200u / u.divisor);
        }
        u.lcr = value;
        return;
    case uart_mcr: write_mcr(u, value); return;
    case uart_lsr:
    case uart_msr: return;  // read-only here
    default: u.scratch = value; return;
    }
}

bool uart_transmit(Uart16550& uart) { return transmit(uart); }

bool uart_service(Uart16550& uart)
{
    follow_lines(uart);
    bool sent = transmit(uart);
    bool received = receive(uart);
    return sent || received;
}

}  // namespace vesk
