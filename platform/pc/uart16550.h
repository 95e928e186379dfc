// A model of the 16550A UART: its eight registers, the divisor latch, the
// 16-byte receive and transmit FIFOs with their trigger levels, the
// interrupt identification by the chip's priorities, loopback, and the
// modem control and status lines. The chip meets the outside through a
// UartWire: bytes to and from the caller, the carrier, DTR and the speed.
//
// The transmitter hands a byte written to it to the wire at once, as far as
// the wire takes it; what the wire refuses waits in the FIFO until
// uart_service. While the chip gathers (uart_gather_begin to
// uart_gather_end: the model PC has it gather while an interrupt routine
// runs), the bytes it hands over wait in a run and reach the wire in one
// call when the run fills, before a register that touches the wire changes
// (modem control, line control, modem status, FIFO control), and at the end
// of gathering. What the wire refuses of a run waits as the FIFO's bytes do:
// the transmitter is not empty until the wire has taken it. The receiver takes from the wire only in uart_service, as
// far as its FIFO has room and only while RTS is up (the wire holds back the
// rest, as the far end's hardware flow control would, so the FIFO never
// overruns and a driver that drops RTS loses nothing). The character time-out of a FIFO
// below its trigger level counts as passed once the wire has nothing more.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

struct UartWire {
    void* context = nullptr;
    // Takes up to room bytes from the caller without waiting; how many.
    size_t (*receive)(void* context, uint8_t* bytes, size_t room) = nullptr;
    // Whether more received bytes wait on the wire.
    bool (*receive_waiting)(void* context) = nullptr;
    // Hands bytes towards the caller; how many the wire took.
    size_t (*transmit)(void* context, const uint8_t* bytes, size_t length) = nullptr;
    bool (*carrier)(void* context) = nullptr;
    void (*set_dtr)(void* context, bool raise) = nullptr;
    // A divisor written to the latch: the speed of uart_divisor_base / divisor.
    void (*set_speed)(void* context, uint32_t baud_rate) = nullptr;
};

// Register offsets from the base address.
enum UartRegister : uint8_t {
    uart_data = 0,       // receive buffer / transmit holding / divisor low
    uart_ier = 1,        // interrupt enable / divisor high
    uart_iir_fcr = 2,    // interrupt identification (read) / FIFO control (write)
    uart_lcr = 3,
    uart_mcr = 4,
    uart_lsr = 5,
    uart_msr = 6,
    uart_scratch = 7,
};
// The register of a port in the chip's block of eight.
constexpr uint8_t uart_register_mask = 0x07;

// The bits of the registers, by register.
enum : uint8_t {
    uart_ier_receive = 0x01,   // data received (and the receive FIFO's time-out)
    uart_ier_transmit = 0x02,  // transmit holding register empty
    uart_ier_modem = 0x08,     // a modem status line changed
    uart_ier_bits = 0x0F,      // the bits the register holds

    uart_iir_none = 0x01,      // no interrupt pending
    uart_iir_modem = 0x00,     // the causes, without the FIFO bits: modem status,
    uart_iir_transmit = 0x02,  // transmit holding register empty,
    uart_iir_receive = 0x04,   // data received at the trigger level,
    uart_iir_line = 0x06,      // a line status condition,
    uart_iir_timeout = 0x0C,   // the receive FIFO's character time-out
    uart_iir_cause = 0x0F,     // the cause and "none" together
    uart_iir_cause_bits = 0x06,  // the cause as a driver reads it: a time-out reads as data
    uart_iir_fifos = 0xC0,     // the FIFOs are on

    uart_fcr_enable = 0x01,
    uart_fcr_clear_receive = 0x02,
    uart_fcr_clear_transmit = 0x04,
    uart_fcr_dma = 0x08,       // DMA mode select
    uart_fcr_trigger = 0xC0,   // the receive trigger level (uart_trigger_levels)
    uart_fcr_kept = uart_fcr_enable | uart_fcr_dma | uart_fcr_trigger,  // the setting bits

    uart_lcr_8n1 = 0x03,       // 8 data bits, no parity, 1 stop bit
    uart_lcr_divisor = 0x80,   // the divisor latch in place of data and IER

    uart_mcr_dtr = 0x01,
    uart_mcr_rts = 0x02,
    uart_mcr_out1 = 0x04,
    uart_mcr_out2 = 0x08,      // the interrupt line to the 8259
    uart_mcr_loop = 0x10,      // loopback: the outputs feed the inputs
    uart_mcr_bits = 0x1F,      // the bits the register holds

    uart_lsr_data_ready = 0x01,
    uart_lsr_thre = 0x20,      // transmit holding register empty
    uart_lsr_temt = 0x40,      // transmitter empty (holding and shift register)

    uart_msr_delta_cts = 0x01,
    uart_msr_delta_dsr = 0x02,
    uart_msr_ri_ended = 0x04,  // the ring indicator's trailing edge
    uart_msr_delta_dcd = 0x08,
    uart_msr_changes = 0x0F,   // the four change bits
    uart_msr_cts = 0x10,
    uart_msr_dsr = 0x20,
    uart_msr_ri = 0x40,
    uart_msr_dcd = 0x80,       // carrier
    uart_msr_lines = 0xF0,     // the four line states
};

// Where the trigger level's two bits sit in the FIFO control register, and
// the receive FIFO's trigger levels in bytes by those two bits.
constexpr int uart_fcr_trigger_shift = 6;
constexpr uint8_t uart_trigger_levels[4] = {1, 4, 8, 14};
// The same levels a nibble each, the first lowest, for a look-up by a shift.
constexpr uint32_t uart_trigger_levels_packed =
    uint32_t(uart_trigger_levels[0]) | uint32_t(uart_trigger_levels[1]) << 4 |
    uint32_t(uart_trigger_levels[2]) << 8 | uint32_t(uart_trigger_levels[3]) << 12;

// The clock of the baud-rate generator over 16: the speed is this over the
// divisor.
constexpr uint32_t uart_divisor_base = 115200;

constexpr int uart_fifo_size = 16;
constexpr int uart_run_size = 256;

struct UartFifo {
    uint8_t bytes[uart_fifo_size] = {};  // oldest first
    uint8_t count = 0;
};

struct Uart16550 {
    UartWire wire;      // no wire: nothing connected (no carrier)
    uint8_t ier = 0;
    uint8_t lcr = 0;
    uint8_t mcr = 0;
    uint8_t msr = 0;         // line states (bits 4-7) and their changes (bits 0-3)
    uint8_t scratch = 0;
    uint8_t fcr = 0;         // the last value written to the FIFO control register
    uint16_t divisor = 1;
    bool divisor_written = false;
    bool thre_pending = false;     // the transmit holding register empty interrupt
    bool timeout_armed = false;    // the receive FIFO's character time-out
    UartFifo rx, tx;
    bool gathering = false;        // bytes handed to the wire wait in the run
    bool run_open = false;         // gathering, and the run takes a byte written
    bool run_held = false;         // the wire refused part of the run
    uint16_t run_count = 0;
    uint8_t run[uart_run_size] = {};  // handed over, not yet given to the wire
};

// Power-on state: everything 0 but the divisor and the line states, as wired.
void uart_reset(Uart16550& uart);
uint8_t uart_read(Uart16550& uart, uint8_t reg);
void uart_write(Uart16550& uart, uint8_t reg, uint8_t value);
// Moves bytes between the FIFOs and the wire and follows the carrier;
// returns whether any byte moved.
bool uart_service(Uart16550& uart);
// Only the transmit half: hands the run and the transmit FIFO to the wire.
bool uart_transmit(Uart16550& uart);
// Gathering the bytes for the wire in a run (a connected chip outside
// loopback only), and its end, which hands the run over.
void uart_gather_begin(Uart16550& uart);
void uart_gather_end(Uart16550& uart);
// Takes out what the transmitter holds for the wire and the wire has not
// taken (the run's refused rest, then the FIFO outside loopback), at most
// uart_unsent_most bytes, for a wire that closes; how many.
constexpr int uart_unsent_most = uart_run_size + uart_fifo_size;
size_t uart_take_unsent(Uart16550& uart, uint8_t* bytes);
// The chip's interrupt output as it reaches the bus: an interrupt is
// pending and OUT2 (modem control bit 3) lets it through.
bool uart_interrupt_output(const Uart16550& uart);
// The interrupt identification value that a read would give now.
uint8_t uart_identification(const Uart16550& uart);

// The registers an interrupt handler uses for every byte (identification,
// line status, a byte for the transmitter while gathering) are answered
// here, the rest by these.
uint8_t uart_read_register(Uart16550& uart, uint8_t reg);
void uart_write_register(Uart16550& uart, uint8_t reg, uint8_t value);
// Hands the run to the wire.
void uart_hand_over_run(Uart16550& uart);

[[gnu::always_inline]] inline uint8_t uart_identification(const Uart16550& u)
{
    const bool fifo = u.fcr & uart_fcr_enable;
    const uint8_t fifo_bits = fifo ? uart_iir_fifos : 0x00;
    // An empty receiver raises nothing, whatever its trigger.
    if (u.rx.count > 0 && (u.ier & uart_ier_receive)) {
        const int trigger =
            fifo ? int((uart_trigger_levels_packed >> ((u.fcr >> uart_fcr_trigger_shift) * 4)) & 0xF) : 1;
        if (u.rx.count >= trigger) return fifo_bits | uart_iir_receive;
        if (fifo && u.timeout_armed) return fifo_bits | uart_iir_timeout;
    }
    if ((u.ier & uart_ier_transmit) && u.thre_pending) return fifo_bits | uart_iir_transmit;
    if ((u.ier & uart_ier_modem) && (u.msr & uart_msr_changes)) return fifo_bits | uart_iir_modem;
    return fifo_bits | uart_iir_none;
}

[[gnu::always_inline]] inline uint8_t uart_read(Uart16550& u, uint8_t reg)
{
    reg &= uart_register_mask;
    if (reg == uart_iir_fcr) {
        const uint8_t id = uart_identification(u);
        if ((id & uart_iir_cause) == uart_iir_transmit) u.thre_pending = false;  // reading it answers the interrupt
        return id;
    }
    if (reg == uart_lsr) {
        const bool empty = u.tx.count == 0 && !u.run_held;
        return uint8_t((u.rx.count > 0 ? uart_lsr_data_ready : 0x00) |
                       (empty ? uart_lsr_thre | uart_lsr_temt : 0x00));
    }
    return uart_read_register(u, reg);
}

[[gnu::always_inline]] inline void uart_write(Uart16550& u, uint8_t reg, uint8_t value)
{
    // While gathering, a byte for an empty transmitter joins the run.
    if ((reg & uart_register_mask) == uart_data && u.run_open) {
        u.run[u.run_count++] = value;
        u.thre_pending = true;
        if (u.run_count == uart_run_size) uart_hand_over_run(u);
        return;
    }
    uart_write_register(u, reg, value);
}

}  // namespace vesk
