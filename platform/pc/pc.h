// The model PC under the UART way of the serial driver: an I/O port bus with
// 16550A UARTs at the addresses of the BIOS data area (COM1 3F8h IRQ 4,
// COM2 2F8h IRQ 3, COM3 3E8h IRQ 4; COM4 empty) and the 8259 pair at
// 20h/21h and A0h/A1h, the interrupt vector table, the BIOS data area's
// port table, and the processor's interrupt flag.
//
// An interrupt is delivered (its vector's routine called, with the flag off
// while it runs) when a UART's interrupt output reaches an unmasked line and
// the flag is set: after each port access, at the moment the flag is set
// again, and whenever the door waits (the idle wait serves the machine).
// A port nothing answers reads FFh. While a routine runs, the accesses to
// the UART on the caller's line go straight to its registers (nothing is
// delivered inside a routine), and what the UART sends is gathered and
// reaches the line in runs (platform/pc/uart16550.h) when the routine
// returns.
#pragma once

#include <cstdint>

#include "platform/pc/uart16550.h"

namespace vesk {

struct FarPointer {
    uint16_t segment = 0;
    uint16_t offset = 0;
    bool operator==(const FarPointer&) const = default;
};

using InterruptRoutine = void (*)();

// Port input and output (pc_in, pc_out below): the slow path answers every
// port and looks at the interrupt line and delivery afterwards.
uint8_t pc_bus_in(uint16_t port);
void pc_bus_out(uint16_t port, uint8_t value);

// The UART on the caller's line while an interrupt routine runs (chip null
// otherwise). The routine's accesses to it, three a byte it sends, are
// inlined into the routine and go straight to the chip.
// Without a routine the base lies past every port, so that one comparison
// tells a register of the chip.
struct PcRoutineUart {
    Uart16550* chip = nullptr;
    uint32_t base = 0x10000;
};
extern PcRoutineUart pc_routine_uart;

[[gnu::always_inline]] inline uint8_t pc_in(uint16_t port)
{
    const PcRoutineUart& r = pc_routine_uart;
    const uint32_t reg = port - r.base;
    if (reg < 8) return uart_read(*r.chip, uint8_t(reg));
    return pc_bus_in(port);
}

[[gnu::always_inline]] inline void pc_out(uint16_t port, uint8_t value)
{
    const PcRoutineUart& r = pc_routine_uart;
    const uint32_t reg = port - r.base;
    if (reg < 8) return uart_write(*r.chip, uint8_t(reg), value);
    pc_bus_out(port, value);
}

// CLI and STI; setting the flag delivers what is pending.
void pc_disable_interrupts();
void pc_enable_interrupts();
bool pc_interrupts_enabled();

// The DOS get-vector and set-vector services.
FarPointer pc_get_vector(uint8_t number);
void pc_set_vector(uint8_t number, FarPointer address);
// The address at which a routine of the program lies, for set-vector.
FarPointer pc_routine_address(InterruptRoutine routine);

// A word of the BIOS data area at 0040:offset (the COM port table at 0).
uint16_t pc_bios_word(uint16_t offset);

// Puts the caller's line (platform/host/line.h, opened here) on the UART at the
// base, its interrupt on the given line, as the sysop's hardware is set
// up; false when no UART is there or the line cannot be opened.
bool pc_connect_line(uint16_t base, uint8_t irq);
// Sends what the line and the UART still have to send (as a closing line
// sends, giving up on a caller who takes nothing) and closes the line.
void pc_disconnect_line();

// Moves bytes between the connected UART and the line and delivers the
// interrupts that follow; whether any byte moved. The idle wait calls it.
bool pc_service();

// For tests: the power-on machine (BIOS masks 21h = B8h, A1h = 9Dh, every
// vector at the BIOS's routines, the port table filled), a UART by base
// (nullptr when none), and a UART wired to a wire of the test instead of
// the line.
void pc_reset();
Uart16550* pc_uart(uint16_t base);
bool pc_connect_wire(uint16_t base, uint8_t irq, const UartWire& wire);
// How many interrupts reached a BIOS routine (no handler of the program).
int pc_stray_interrupts();

}  // namespace vesk
