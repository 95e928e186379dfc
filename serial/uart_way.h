// The UART way: the driver programs the 8250/16550 and the 8259 itself, and
// its interrupt handler fills the receive ring and drains the transmit
// ring. The main line changes the rings and the interrupt-enable register
// only with interrupts off.
#pragma once

#include <cstdint>

#include "platform/pc/pc.h"
#include "serial/ring.h"
#include "serial/serial.h"

namespace vesk {

// The driver's private record.
struct SerialPortState {
    uint16_t data = 0, ier = 0, fcr_iir = 0, lcr = 0, mcr = 0, lsr = 0, msr = 0;
    uint8_t vector = 0;
    uint8_t irq_mask_bit = 0;
    uint16_t mask_port = 0;
    uint16_t command_port = 0;
    uint16_t second_eoi_port = 0;
    FarPointer saved_vector;
    uint8_t saved_ier = 0;
    uint8_t saved_mcr = 0;
    uint8_t saved_mask = 0;
    uint8_t fifo_control = 0;
    uint8_t fifo_present = 0;
    SerialRing rx_ring;
    SerialRing tx_ring;
    // RTS is down: the receive ring is nearly full and the line holds back
    // the caller's bytes (hardware flow control) until it has room again.
    bool receive_held = false;
};

// Opens the port as the settings say (and writes back what it settles).
SerialOpenError uart_way_open(SerialSettings& settings);
// Gives the port back; what is left in the rings is dropped (serial_close
// drains the transmit ring first).
void uart_way_close();
const SerialPortState& uart_way_state();

void serial_interrupt();

bool uart_way_carrier();
void uart_way_set_dtr(bool raise);
bool uart_way_outbound_pending();
// Bytes in the transmit ring.
uint32_t uart_way_outbound_count();
bool uart_way_inbound_pending();
void uart_way_clear_outbound();
void uart_way_clear_inbound();
uint8_t uart_way_get_char();
void uart_way_send_char(uint8_t ch);
void uart_way_send_buffer(const uint8_t* bytes, uint16_t length);

}  // namespace vesk
