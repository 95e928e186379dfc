// The model PC: port bus, interrupt flag, vector table, BIOS data area, and
// the wiring of the caller's line to a UART.
#include "platform/pc/pc.h"

#include <cstring>
#include <vector>

#include "platform/host/idle.h"
#include "platform/host/line.h"
#include "platform/pc/pic8259.h"

namespace vesk {

namespace {

// The serial ports of the BIOS data area, COM1 to COM3 (COM4 is empty), and
// their interrupt lines.
struct ComPort {
    uint16_t base;
    int irq;
};
constexpr ComPort com_ports[] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}};
constexpr int com_port_count = int(sizeof com_ports / sizeof com_ports[0]);

struct UartSlot {
    uint16_t base;
    int irq;
    Uart16550 chip;
    bool output = false;  // the chip's interrupt output as the controller last saw it
};

// A routine of the program or of the BIOS at an address of the vector table.
struct Routine {
    FarPointer address;
    InterruptRoutine run;
};

constexpr uint16_t bios_segment = 0xF000;
constexpr uint16_t bios_iret = 0xFF53;          // a bare IRET
constexpr uint16_t bios_hardware = 0xE000;      // + vector: end of interrupt, IRET
constexpr uint16_t program_segment = 0x1C00;    // where the program's routines lie
// The controllers' masks as the BIOS leaves them: on the master the timer,
// the keyboard, the cascade and the floppy disk open (the serial lines 3 and
// 4 masked), on the slave lines 9, 13 (the coprocessor) and 14 (the hard
// disk).
constexpr uint8_t bios_master_mask = 0xB8, bios_slave_mask = 0x9D;
// What answers a group of eight ports below 400h.
constexpr int port_groups = 0x400 / 8;
constexpr int8_t group_none = -1, group_pics = 3;  // else the index of a UART

struct Machine {
    UartSlot uarts[com_port_count];
    int8_t groups[port_groups];
    PicPair pics;
    FarPointer vectors[256];
    uint8_t bios_data[256] = {};
    bool interrupt_flag = true;
    bool delivering = false;
    int delivering_vector = -1;
    int stray = 0;
    std::vector<Routine> routines;
    UartSlot* connected = nullptr;  // the UART on the caller's line

    Machine();
};

void reset_machine(Machine& m);

Machine::Machine() { reset_machine(*this); }

Machine machine;

inline Machine& pc() { return machine; }

inline int8_t group_of(uint16_t port)
{
    return port < 0x400 ? pc().groups[port >> 3] : group_none;
}

void set_line_level(int irq)
{
    Machine& m = pc();
    bool level = false;
    for (const UartSlot& s : m.uarts)
        if (s.irq == irq && s.output) level = true;
    pic_set_line(m.pics, irq, level);
}

// Brings the controller's line of a UART up to date with the chip's
// output (UARTs on one line share it); whether it changed.
bool refresh_line(UartSlot& slot)
{
    // Inside an interrupt routine the lines are brought up to date when it
    // returns, before the next interrupt is taken.
    if (pc().delivering) return false;
    bool out = uart_interrupt_output(slot.chip);
    if (out == slot.output) return false;
    slot.output = out;
    set_line_level(slot.irq);
    return true;
}

// Whether reading a register can change the chip's interrupt output: the
// identification answers a transmitter interrupt, the receive buffer (the
// latch's low byte aside) takes a byte, the modem status clears its
// changes. The line status and the other registers change nothing.
bool read_feeds_interrupt(const Uart16550& chip, uint8_t reg)
{
    return reg == uart_iir_fcr || reg == uart_msr || (reg == uart_data && !(chip.lcr & uart_lcr_divisor));
}

void update_lines()
{
    Machine& m = pc();
    const bool delivering = m.delivering;
    m.delivering = false;
    for (UartSlot& s : m.uarts) refresh_line(s);
    m.delivering = delivering;
}

void run_vector(int vector)
{
    Machine& m = pc();
    FarPointer at = m.vectors[vector];
    for (const Routine& r : m.routines) {
        if (r.address == at) {
            r.run();
            return;
        }
    }
    // Nothing of the program: the BIOS answers a hardware interrupt with an
    // end of interrupt, any other with a bare IRET.
    ++m.stray;
    if (at.segment == bios_segment && at.offset == bios_hardware + vector) {
        if (vector >= pic_slave_vector_base) pic_write(m.pics, pic_slave_command, pic_end_of_interrupt);
        pic_write(m.pics, pic_master_command, pic_end_of_interrupt);
    }
}

void deliver()
{
    Machine& m = pc();
    if (!m.interrupt_flag || m.delivering) return;
    m.delivering = true;
    if (m.connected) {
        uart_gather_begin(m.connected->chip);
        pc_routine_uart = {&m.connected->chip, m.connected->base};
    }
    // Bounded, so a device that asks again and again cannot hold the door.
    for (int n = 0; n < 1024 && m.interrupt_flag; ++n) {
        update_lines();
        int vector = pic_acknowledge(m.pics);
        if (vector < 0) break;
        m.interrupt_flag = false;  // the processor enters with interrupts off
        m.delivering_vector = vector;
        run_vector(vector);
        m.interrupt_flag = true;   // IRET puts the flags back
    }
    m.delivering_vector = -1;
    if (m.connected) {
        pc_routine_uart = {};
        uart_gather_end(m.connected->chip);
    }
    update_lines();
    m.delivering = false;
}

// The wire between the connected UART and the caller's line, which gathers
// what the UART sends and writes it in blocks.
size_t wire_receive(void*, uint8_t* bytes, size_t room) { return line_read(bytes, room); }
bool wire_receive_waiting(void*) { return line_input_waiting(); }
size_t wire_transmit(void*, const uint8_t* bytes, size_t length)
{
    return line_write_some(bytes, length);
}
bool wire_carrier(void*) { return line_carrier(); }
// What the connected chip still holds for a full line (the refused part of
// a run, the FIFO) goes after what the line gathered, waiting as a line
// that drops or closes waits.
void send_unsent()
{
    Machine& m = pc();
    if (!m.connected) return;
    uint8_t rest[uart_unsent_most];
    line_write(rest, uart_take_unsent(m.connected->chip, rest));
}

void wire_set_dtr(void*, bool raise)
{
    if (!raise) send_unsent();  // before the line drops
    line_set_dtr(raise);
}
void wire_set_speed(void*, uint32_t baud_rate) { line_set_speed(baud_rate); }

const UartWire line_wire = {nullptr,     wire_receive, wire_receive_waiting, wire_transmit,
                            wire_carrier, wire_set_dtr, wire_set_speed};

bool service_once()
{
    Machine& m = pc();
    bool moved = m.connected && uart_service(m.connected->chip);
    deliver();
    // With RTS down the chip takes nothing from the line, which then must
    // not wake the idle wait.
    if (m.connected && m.connected->chip.wire.transmit == wire_transmit)
        line_hold_input(!(m.connected->chip.mcr & uart_mcr_rts));
    return moved;
}

// The line says itself when it has bytes for its descriptor.
int idle_write_fd() { return -1; }

const IdleDevice idle_device = {pc_service, idle_write_fd};

void reset_machine(Machine& m)
{
    for (int i = 0; i < com_port_count; ++i) m.uarts[i] = {com_ports[i].base, com_ports[i].irq, {}};
    for (UartSlot& s : m.uarts) {
        uart_reset(s.chip);
        // The BBS leaves the port as it used it: 8-N-1 at 38400 BPS, DTR
        // and RTS up.
        s.chip.lcr = uart_lcr_8n1;
        s.chip.divisor = uint16_t(uart_divisor_base / 38400);
        s.chip.mcr = uart_mcr_dtr | uart_mcr_rts;
    }
    std::memset(m.groups, group_none, sizeof m.groups);
    for (int i = 0; i < com_port_count; ++i) m.groups[m.uarts[i].base >> 3] = int8_t(i);
    m.groups[pic_master_command >> 3] = m.groups[pic_slave_command >> 3] = group_pics;
    pic_reset(m.pics, bios_master_mask, bios_slave_mask);
    for (int v = 0; v < 256; ++v) {
        bool hardware = (v >= pic_master_vector_base && v < pic_master_vector_base + 8) ||
                        (v >= pic_slave_vector_base && v < pic_slave_vector_base + 8);
        m.vectors[v] = {bios_segment, uint16_t(hardware ? bios_hardware + v : bios_iret)};
    }
    std::memset(m.bios_data, 0, sizeof m.bios_data);
    for (int i = 0; i < com_port_count; ++i) {
        m.bios_data[2 * i] = uint8_t(com_ports[i].base & 0xFF);
        m.bios_data[2 * i + 1] = uint8_t(com_ports[i].base >> 8);
    }
    m.interrupt_flag = true;
    m.delivering = false;
    m.stray = 0;
    m.routines.clear();
    m.connected = nullptr;
    pc_routine_uart = {};
}

UartSlot* wire_up(uint16_t base, uint8_t irq, const UartWire& wire)
{
    Machine& m = pc();
    UartSlot* s = nullptr;
    for (UartSlot& candidate : m.uarts)
        if (candidate.base == base) s = &candidate;
    if (!s || irq > 15) return nullptr;
    for (UartSlot& other : m.uarts) other.chip.wire = UartWire{};
    const int old_irq = s->irq;
    s->irq = irq;
    s->output = false;
    set_line_level(old_irq);
    s->chip.wire = wire;
    refresh_line(*s);
    m.connected = s;
    return s;
}

}  // namespace

PcRoutineUart pc_routine_uart;

// A port access goes straight to its chip by the table of port groups; the
// interrupt line is worked out again only when the access can change it,
// and delivery is looked at only when the line or the controllers changed.
uint8_t pc_bus_in(uint16_t port)
{
    Machine& m = pc();
    uint8_t value = 0xFF;
    bool changed = false;
    const int8_t group = group_of(port);
    if (group >= 0 && group < group_pics) {
        UartSlot* s = &m.uarts[group];
        const uint8_t reg = uint8_t(port & uart_register_mask);
        value = uart_read(s->chip, reg);
        if (!m.delivering && read_feeds_interrupt(s->chip, reg)) changed = refresh_line(*s);
    } else {
        value = pic_read(m.pics, port);
        changed = true;
    }
    if (changed && m.interrupt_flag && !m.delivering) deliver();
    return value;
}

void pc_bus_out(uint16_t port, uint8_t value)
{
    Machine& m = pc();
    bool changed = false;
    const int8_t group = group_of(port);
    if (group >= 0 && group < group_pics) {
        UartSlot* s = &m.uarts[group];
        uart_write(s->chip, uint8_t(port & uart_register_mask), value);
        if (!m.delivering) changed = refresh_line(*s);
    } else {
        pic_write(m.pics, port, value);
        changed = true;
    }
    if (changed && m.interrupt_flag && !m.delivering) deliver();
}

void pc_disable_interrupts() { pc().interrupt_flag = false; }

void pc_enable_interrupts()
{
    Machine& m = pc();
    m.interrupt_flag = true;
    deliver();
    // What the transmit FIFO still holds goes to the wire as far as the line
    // takes it, so that a sender never waits on bytes the line could take.
    for (int round = 0; round < 4 && m.connected; ++round) {
        if (!uart_transmit(m.connected->chip)) break;
        deliver();
    }
}

bool pc_interrupts_enabled() { return pc().interrupt_flag; }

FarPointer pc_get_vector(uint8_t number) { return pc().vectors[number]; }

void pc_set_vector(uint8_t number, FarPointer address) { pc().vectors[number] = address; }

FarPointer pc_routine_address(InterruptRoutine routine)
{
    Machine& m = pc();
    for (const Routine& r : m.routines)
        if (r.run == routine) return r.address;
    FarPointer at{uint16_t(program_segment + m.routines.size()), 0x0100};
    m.routines.push_back({at, routine});
    return at;
}

uint16_t pc_bios_word(uint16_t offset)
{
    if (offset >= 255) return 0;
    const uint8_t* b = pc().bios_data + offset;
    return uint16_t(b[0] | (b[1] << 8));
}

bool pc_connect_line(uint16_t base, uint8_t irq)
{
    if (!pc_uart(base) || !line_open()) return false;
    if (!wire_up(base, irq, line_wire)) return false;
    idle_add_device(&idle_device);
    return true;
}

void pc_disconnect_line()
{
    Machine& m = pc();
    if (!m.connected) return;
    if (m.connected->chip.wire.transmit == wire_transmit) {
        send_unsent();
        idle_remove_device(&idle_device);
        line_close();
    }
    m.connected->chip.wire = UartWire{};
    m.connected = nullptr;
}

bool pc_service()
{
    bool moved = false;
    // Bounded: each round moves at most a FIFO of received bytes.
    for (int round = 0; round < 64; ++round) {
        if (!service_once()) break;
        moved = true;
        if (!pc().interrupt_flag) break;
    }
    return moved;
}

void pc_reset()
{
    Machine& m = pc();
    if (m.connected && m.connected->chip.wire.transmit == wire_transmit) idle_remove_device(&idle_device);
    reset_machine(m);
}

Uart16550* pc_uart(uint16_t base)
{
    for (UartSlot& s : pc().uarts)
        if (s.base == base) return &s.chip;
    return nullptr;
}

bool pc_connect_wire(uint16_t base, uint8_t irq, const UartWire& wire)
{
    return wire_up(base, irq, wire) != nullptr;
}

int pc_stray_interrupts() { return pc().stray; }

}  // namespace vesk
