// A model of the PC's two 8259 interrupt controllers: the master at ports
// 20h/21h with interrupts 0-7, the slave at A0h/A1h with 8-15 cascaded on
// the master's line 2. Each keeps its request, in-service and mask
// registers, takes requests on a rising edge of a line, answers in fully
// nested priority (line 0 first), and ends an interrupt on a non-specific
// (20h) or specific (60h + line) end-of-interrupt command. The
// initialisation words set the vector base; OCW3 picks what the command
// port reads (request or in-service register).
#pragma once

#include <cstdint>

namespace vesk {

struct Pic8259 {
    uint8_t irr = 0;          // requests
    uint8_t isr = 0;          // in service
    uint8_t imr = 0;          // masks
    uint8_t vector_base = 0;
    uint8_t lines = 0;        // levels of the inputs, for the rising edges
    uint8_t init_step = 0;    // 0: running; 2-4: the next initialisation word
    bool single = false;
    bool expect_icw4 = false;
    bool read_isr = false;
};

struct PicPair {
    Pic8259 master, slave;
};

constexpr int pic_cascade_line = 2;

// The ports of the pair, the vector bases the BIOS gives them, and the
// non-specific end-of-interrupt command.
constexpr uint16_t pic_master_command = 0x20, pic_master_mask = 0x21;
constexpr uint16_t pic_slave_command = 0xA0, pic_slave_mask = 0xA1;
constexpr uint8_t pic_master_vector_base = 0x08, pic_slave_vector_base = 0x70;
constexpr uint8_t pic_end_of_interrupt = 0x20;

// As the BIOS leaves them: vector bases 08h and 70h, the given masks.
void pic_reset(PicPair& pair, uint8_t master_mask, uint8_t slave_mask);
// Port 20h, 21h, A0h or A1h; any other port reads FFh and ignores writes.
uint8_t pic_read(PicPair& pair, uint16_t port);
void pic_write(PicPair& pair, uint16_t port, uint8_t value);
// The level of an interrupt line (0-15).
void pic_set_line(PicPair& pair, int irq, bool level);
// The vector of the interrupt the pair would deliver now, or -1.
int pic_pending(const PicPair& pair);
// Takes the pending interrupt into service (the processor's acknowledge);
// returns its vector, or -1 when none is pending.
int pic_acknowledge(PicPair& pair);

}  // namespace vesk
