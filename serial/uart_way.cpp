// The UART way of the serial driver: open and close in the order the chips
// need, the interrupt handler, and the ring operations.
#include "serial/uart_way.h"

#include "platform/pc/pic8259.h"
#include "serial/waits.h"

namespace vesk {

namespace {

SerialPortState port;

// Bits of the FIFO-control register for a trigger size; any other size is
// taken as 4.
uint8_t trigger_bits(uint8_t& size)
{
    for (uint8_t bits = 0; bits < 4; ++bits)
        if (uart_trigger_levels[bits] == size) return uint8_t(bits << uart_fcr_trigger_shift);
    size = 4;
    return trigger_bits(size);
}

// Receive flow control: RTS goes down while the ring has room for no more
// than a FIFO's worth (what the chip already holds still fits), and up again
// once twice that is free.
uint16_t hold_room() { return port.rx_ring.size / 2 < 16 ? uint16_t(port.rx_ring.size / 2) : 16; }

void set_rts(bool up)
{
    const uint8_t mcr = pc_in(port.mcr);
    pc_out(port.mcr, up ? uint8_t(mcr | uart_mcr_rts) : uint8_t(mcr & ~uart_mcr_rts));
    port.receive_held = !up;
}

// With interrupts off: lets the line send again once the ring has room.
void release_receive()
{
    if (port.receive_held && ring_room(port.rx_ring) >= 2 * hold_room()) set_rts(true);
}

void release_rings()
{
    ring_release(port.tx_ring);
    ring_release(port.rx_ring);
}

void transmit_interrupt_on() { pc_out(port.ier, uint8_t(pc_in(port.ier) | uart_ier_transmit)); }

// The port's registers at its address, and the interrupt controller and
// vector of its IRQ.
void address_port(uint16_t base, uint8_t irq)
{
    port.data = uint16_t(base + uart_data);
    port.ier = uint16_t(base + uart_ier);
    port.fcr_iir = uint16_t(base + uart_iir_fcr);
    port.lcr = uint16_t(base + uart_lcr);
    port.mcr = uint16_t(base + uart_mcr);
    port.lsr = uint16_t(base + uart_lsr);
    port.msr = uint16_t(base + uart_msr);
    if (irq < 8) {
        port.vector = uint8_t(pic_master_vector_base + irq);
        port.irq_mask_bit = uint8_t(1 << irq);
        port.mask_port = pic_master_mask;
        port.command_port = pic_master_command;
        port.second_eoi_port = 0;
    } else {
        port.vector = uint8_t(pic_slave_vector_base + irq - 8);
        port.irq_mask_bit = uint8_t(1 << (irq - 8));
        port.mask_port = pic_slave_mask;
        port.command_port = pic_slave_command;
        port.second_eoi_port = pic_master_command;
    }
}

// The IRQ masked at the interrupt controller, the rings empty, and the
// handler on the vector.
void take_interrupt()
{
    pc_disable_interrupts();
    port.saved_mask = pc_in(port.mask_port);
    pc_out(port.mask_port, uint8_t(port.saved_mask | port.irq_mask_bit));
    pc_enable_interrupts();

    uart_way_clear_outbound();
    uart_way_clear_inbound();

    port.saved_vector = pc_get_vector(port.vector);
    pc_set_vector(port.vector, pc_routine_address(serial_interrupt));
}

// 8 data bits, no parity, 1 stop bit; DTR kept, RTS and OUT2 up; the FIFOs
// at their trigger; the receive interrupt on; the IRQ unmasked.
void set_up_uart(SerialSettings& s)
{
    pc_out(port.lcr, uart_lcr_8n1);

    pc_disable_interrupts();
    port.saved_mcr = pc_in(port.mcr);
    pc_out(port.mcr, uint8_t((port.saved_mcr & uart_mcr_dtr) | uart_mcr_rts | uart_mcr_out2));
    if (!s.fifo_disabled) {
        port.fifo_control = uint8_t(uart_fcr_enable | trigger_bits(s.fifo_trigger_size));
        pc_out(port.fcr_iir, port.fifo_control);
        port.fifo_present = pc_in(port.fcr_iir) & uart_iir_fifos;
    }
    pc_enable_interrupts();

    pc_out(port.ier, uart_ier_receive);

    pc_disable_interrupts();
    pc_out(port.mask_port, uint8_t(pc_in(port.mask_port) & ~port.irq_mask_bit));
    pc_enable_interrupts();
}

// The speed through the divisor latch, when the divisor's base divides by it.
void set_divisor(uint32_t baud_rate)
{
    if (baud_rate == 0 || uart_divisor_base % baud_rate != 0) return;
    const uint16_t divisor = uint16_t(uart_divisor_base / baud_rate);
    pc_disable_interrupts();
    const uint8_t lcr = pc_in(port.lcr);
    pc_out(port.lcr, uint8_t(lcr | uart_lcr_divisor));
    pc_out(port.data, uint8_t(divisor & 0xFF));
    pc_out(port.ier, uint8_t(divisor >> 8));
    pc_out(port.lcr, uint8_t(lcr & ~uart_lcr_divisor));
    pc_enable_interrupts();
}

}  // namespace

SerialOpenError uart_way_open(SerialSettings& s)
{
    port = SerialPortState{};
    if (s.receive_buffer_size == 0) s.receive_buffer_size = 256;
    if (s.transmit_buffer_size == 0) s.transmit_buffer_size = 1024;
    if (!ring_allocate(port.tx_ring, s.transmit_buffer_size) ||
        !ring_allocate(port.rx_ring, s.receive_buffer_size)) {
        release_rings();
        return SerialOpenError::no_memory;
    }

    uint16_t base = s.port_address;
    if (base == 0 && s.port_number < 4) base = pc_bios_word(uint16_t(2 * s.port_number));
    if (base == 0) {
        release_rings();
        return SerialOpenError::no_address;
    }
    if (s.port_irq == 0 || s.port_irq > 15) s.port_irq = (s.port_number == 0 || s.port_number == 2) ? 4 : 3;
    address_port(base, s.port_irq);

    // The caller's line is on the port the door was set up for.
    pc_connect_line(base, s.port_irq);

    // A UART keeps a zero written to its interrupt-enable register.
    port.saved_ier = pc_in(port.ier);
    pc_out(port.ier, 0);
    if (pc_in(port.ier) != 0) {
        pc_disconnect_line();
        release_rings();
        return SerialOpenError::no_uart;
    }

    take_interrupt();
    set_up_uart(s);
    set_divisor(s.baud_rate);
    return SerialOpenError::none;
}

void uart_way_close()
{
    pc_out(port.mcr, port.saved_mcr);
    pc_out(port.ier, port.saved_ier);
    pc_disable_interrupts();
    uint8_t mask = pc_in(port.mask_port);
    mask = uint8_t((mask & ~port.irq_mask_bit) | (port.saved_mask & port.irq_mask_bit));
    pc_out(port.mask_port, mask);
    pc_enable_interrupts();
    pc_set_vector(port.vector, port.saved_vector);
    release_rings();
    pc_disconnect_line();
}

const SerialPortState& uart_way_state() { return port; }

void serial_interrupt()
{
    for (;;) {
        uint8_t id = pc_in(port.fcr_iir);
        if (id & uart_iir_none) break;
        // A driver reads the cause from bits 1 and 2: a time-out is data.
        switch (id & uart_iir_cause_bits) {
        case uart_iir_modem: pc_in(port.msr); break;
        case uart_iir_transmit:
            if (port.tx_ring.count == 0) {
                pc_out(port.ier, uint8_t(pc_in(port.ier) & ~uart_ier_transmit));
                break;
            }
            if (!(pc_in(port.lsr) & uart_lsr_thre)) break;
            pc_out(port.data, ring_take(port.tx_ring));
            break;
        case uart_iir_receive: {
            uint8_t byte = pc_in(port.data);
            ring_put(port.rx_ring, byte);  // a full ring drops the newest byte
            if (!port.receive_held && ring_room(port.rx_ring) <= hold_room()) set_rts(false);
            break;
        }
        case uart_iir_line: pc_in(port.lsr); break;
        }
    }
    pc_out(port.command_port, pic_end_of_interrupt);
    if (port.second_eoi_port) pc_out(port.second_eoi_port, pic_end_of_interrupt);
}

bool uart_way_carrier() { return pc_in(port.msr) & uart_msr_dcd; }

void uart_way_set_dtr(bool raise)
{
    pc_disable_interrupts();
    uint8_t mcr = pc_in(port.mcr);
    pc_out(port.mcr, raise ? uint8_t(mcr | uart_mcr_dtr) : uint8_t(mcr & ~uart_mcr_dtr));
    pc_enable_interrupts();
}

bool uart_way_outbound_pending() { return port.tx_ring.count > 0; }

uint32_t uart_way_outbound_count() { return port.tx_ring.count; }

bool uart_way_inbound_pending() { return port.rx_ring.count > 0; }

void uart_way_clear_outbound()
{
    pc_disable_interrupts();
    if (port.fifo_present) pc_out(port.fcr_iir, uint8_t(port.fifo_control | uart_fcr_clear_transmit));
    ring_clear(port.tx_ring);
    pc_enable_interrupts();
}

void uart_way_clear_inbound()
{
    pc_disable_interrupts();
    if (port.fifo_present) pc_out(port.fcr_iir, uint8_t(port.fifo_control | uart_fcr_clear_receive));
    ring_clear(port.rx_ring);
    release_receive();
    pc_enable_interrupts();
}

uint8_t uart_way_get_char()
{
    while (port.rx_ring.count == 0) {
        serial_run_kernel();
        if (port.rx_ring.count != 0) break;
        // Nothing more can come from a caller who has gone.
        if (!uart_way_carrier()) return 0;
        serial_release_slice();
    }
    pc_disable_interrupts();
    uint8_t byte = ring_take(port.rx_ring);
    release_receive();
    pc_enable_interrupts();
    return byte;
}

namespace {

// Giving up the time slice waits for the caller: only while the ring is
// still full.
bool ring_has_room() { return ring_room(port.tx_ring) > 0; }

}  // namespace

void uart_way_send_char(uint8_t ch)
{
    RoomWait room;
    while (!ring_has_room())
        if (!room.round(ring_has_room)) return;
    pc_disable_interrupts();
    ring_put(port.tx_ring, ch);
    transmit_interrupt_on();
    pc_enable_interrupts();
}

void uart_way_send_buffer(const uint8_t* bytes, uint16_t length)
{
    RoomWait room;
    while (length > 0) {
        pc_disable_interrupts();
        uint16_t n = ring_room(port.tx_ring);
        if (n > length) n = length;
        ring_put_block(port.tx_ring, bytes, n);
        transmit_interrupt_on();
        pc_enable_interrupts();
        bytes += n;
        length = uint16_t(length - n);
        if (length == 0 || !room.round(ring_has_room)) break;
    }
}

}  // namespace vesk
