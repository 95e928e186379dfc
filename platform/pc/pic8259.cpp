// The 8259 pair model: requests on rising edges, masks, fully nested
// priority with the slave cascaded on the master's line 2, end-of-interrupt
// commands and the initialisation words.
#include "platform/pc/pic8259.h"

namespace vesk {

namespace {

// The odd port of a controller: the mask register and the initialisation
// words after the first, of which ICW2 holds the vector base (the line fills
// the bits below it).
constexpr uint16_t data_port = 0x01;
constexpr uint8_t icw2_vector_base = 0xF8;

// The words written to the command port. ICW1 starts the initialisation;
// OCW3 (bit 4 clear) picks the register the command port reads; any other
// word is OCW2, a command in bits 5 to 7 with a line in bits 0 to 2.
enum : uint8_t {
    icw1 = 0x10,
    icw1_single = 0x02,     // no second controller: no ICW3
    icw1_icw4 = 0x01,       // an ICW4 follows
    ocw3 = 0x08,
    ocw3_read_choice = 0x02,  // the word chooses the register read, by the bit below
    ocw3_read_isr = 0x01,     // in service, else the requests
    ocw2_command = 0xE0,
    ocw2_specific_end_of_interrupt = 0x60,
    ocw2_line = 0x07,
};

int lowest_bit(uint8_t bits)
{
    for (int i = 0; i < 8; ++i)
        if (bits & (1 << i)) return i;
    return -1;
}

// The line a controller would raise now (below the highest one in
// service), given its requests.
int candidate(const Pic8259& p, uint8_t requests)
{
    int in_service = lowest_bit(p.isr);
    int line = lowest_bit(uint8_t(requests & ~p.imr));
    if (line < 0 || (in_service >= 0 && line >= in_service)) return -1;
    return line;
}

uint8_t master_requests(const PicPair& pair)
{
    bool slave_asks = candidate(pair.slave, pair.slave.irr) >= 0;
    return uint8_t(pair.master.irr | (slave_asks ? 1 << pic_cascade_line : 0));
}

Pic8259* controller(PicPair& pair, uint16_t port)
{
    if (port == pic_master_command || port == pic_master_mask) return &pair.master;
    if (port == pic_slave_command || port == pic_slave_mask) return &pair.slave;
    return nullptr;
}

void command(Pic8259& p, uint8_t value)
{
    if (value & icw1) {
        p.init_step = 2;
        p.single = value & icw1_single;
        p.expect_icw4 = value & icw1_icw4;
        p.irr = p.isr = p.imr = 0;
        p.read_isr = false;
        return;
    }
    if (value & ocw3) {
        if (value & ocw3_read_choice) p.read_isr = value & ocw3_read_isr;
        return;
    }
    switch (value & ocw2_command) {
    case pic_end_of_interrupt: {  // the highest line in service
        int line = lowest_bit(p.isr);
        if (line >= 0) p.isr &= uint8_t(~(1 << line));
        return;
    }
    case ocw2_specific_end_of_interrupt: p.isr &= uint8_t(~(1 << (value & ocw2_line))); return;
    default: return;  // rotations: not used by the door
    }
}

void data(Pic8259& p, uint8_t value)
{
    switch (p.init_step) {
    case 2:
        p.vector_base = value & icw2_vector_base;
        p.init_step = p.single ? (p.expect_icw4 ? 4 : 0) : 3;
        return;
    case 3: p.init_step = p.expect_icw4 ? 4 : 0; return;  // ICW3: the cascade wiring is fixed
    case 4: p.init_step = 0; return;                     // ICW4: 8086 mode assumed
    default: p.imr = value; return;
    }
}

}  // namespace

void pic_reset(PicPair& pair, uint8_t master_mask, uint8_t slave_mask)
{
    pair = PicPair{};
    pair.master.vector_base = pic_master_vector_base;
    pair.slave.vector_base = pic_slave_vector_base;
    pair.master.imr = master_mask;
    pair.slave.imr = slave_mask;
}

uint8_t pic_read(PicPair& pair, uint16_t port)
{
    Pic8259* p = controller(pair, port);
    if (!p) return 0xFF;
    if (port & data_port) return p->imr;
    return p->read_isr ? p->isr : p->irr;
}

void pic_write(PicPair& pair, uint16_t port, uint8_t value)
{
    Pic8259* p = controller(pair, port);
    if (!p) return;
    if (port & data_port)
        data(*p, value);
    else
        command(*p, value);
}

void pic_set_line(PicPair& pair, int irq, bool level)
{
    if (irq < 0 || irq > 15) return;
    Pic8259& p = irq < 8 ? pair.master : pair.slave;
    uint8_t bit = uint8_t(1 << (irq & 7));
    if (level && !(p.lines & bit)) p.irr |= bit;
    if (!level) p.irr &= uint8_t(~bit);  // a request withdrawn before it was taken
    p.lines = level ? uint8_t(p.lines | bit) : uint8_t(p.lines & ~bit);
}

int pic_pending(const PicPair& pair)
{
    int line = candidate(pair.master, master_requests(pair));
    if (line < 0) return -1;
    if (line == pic_cascade_line) return pair.slave.vector_base + candidate(pair.slave, pair.slave.irr);
    return pair.master.vector_base + line;
}

int pic_acknowledge(PicPair& pair)
{
    int line = candidate(pair.master, master_requests(pair));
    if (line < 0) return -1;
    pair.master.isr |= uint8_t(1 << line);
    pair.master.irr &= uint8_t(~(1 << line));
    if (line != pic_cascade_line) return pair.master.vector_base + line;
    int slave_line = candidate(pair.slave, pair.slave.irr);
    pair.slave.isr |= uint8_t(1 << slave_line);
    pair.slave.irr &= uint8_t(~(1 << slave_line));
    return pair.slave.vector_base + slave_line;
}

}  // namespace vesk
