// The T-states of every opcode of every group against the counts the Z80's
// documentation gives, written out here as grids indexed by opcode (row:
// high digit, column: low digit). Each opcode runs once on the test bus; a
// conditional one runs once each way, a repeating block instruction for one
// step and for two.
#include <array>
#include <cstdint>
#include <vector>

#include "cpu_fixture.h"

namespace orvane::cputest {
namespace {

using Grid = std::array<uint8_t, 256>;

// Unprefixed, the shorter way where there are two; 0 marks a prefix byte.
constexpr Grid base_counts = {
    //0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    4, 10, 7, 6, 4, 4, 7, 4, 4, 11, 7, 6, 4, 4, 7, 4,         // 0x
    8, 10, 7, 6, 4, 4, 7, 4, 12, 11, 7, 6, 4, 4, 7, 4,        // 1x
    7, 10, 16, 6, 4, 4, 7, 4, 7, 11, 16, 6, 4, 4, 7, 4,       // 2x
    7, 10, 13, 6, 11, 11, 10, 4, 7, 11, 13, 6, 4, 4, 7, 4,    // 3x
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // 4x
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // 5x
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // 6x
    7, 7, 7, 7, 7, 7, 4, 7, 4, 4, 4, 4, 4, 4, 7, 4,           // 7x
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // 8x
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // 9x
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // Ax
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // Bx
    5, 10, 10, 10, 10, 11, 7, 11, 5, 10, 10, 0, 10, 17, 7, 11,  // Cx
    5, 10, 10, 11, 10, 11, 7, 11, 5, 4, 10, 11, 10, 0, 7, 11,   // Dx
    5, 10, 10, 19, 10, 11, 7, 11, 5, 4, 10, 4, 10, 0, 7, 11,    // Ex
    5, 10, 10, 4, 10, 11, 7, 11, 5, 6, 10, 4, 10, 0, 7, 11,     // Fx
};

// The longer way of the conditional ones: taken jumps, calls and returns,
// DJNZ going round.
struct Taken {
    uint8_t op;
    uint8_t tstates;
};
constexpr Taken taken_counts[] = {
    {0x10, 13}, {0x20, 12}, {0x28, 12}, {0x30, 12}, {0x38, 12},                        // DJNZ, JR cc
    {0xC0, 11}, {0xC8, 11}, {0xD0, 11}, {0xD8, 11}, {0xE0, 11}, {0xE8, 11}, {0xF0, 11}, {0xF8, 11},  // RET cc
    {0xC4, 17}, {0xCC, 17}, {0xD4, 17}, {0xDC, 17}, {0xE4, 17}, {0xEC, 17}, {0xF4, 17}, {0xFC, 17},  // CALL cc
    {0xC2, 10}, {0xCA, 10}, {0xD2, 10}, {0xDA, 10}, {0xE2, 10}, {0xEA, 10}, {0xF2, 10}, {0xFA, 10},  // JP cc
};

// ED and its second byte; the block instructions for their last (or only)
// step. ED ED takes the first ED's 4 alone: the second is the prefix of the
// next instruction.
constexpr Grid ed_counts = {
    //0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,                  // 0x
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,                  // 1x
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,                  // 2x
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,                  // 3x
    12, 12, 15, 20, 8, 14, 8, 9, 12, 12, 15, 20, 8, 14, 8, 9,        // 4x
    12, 12, 15, 20, 8, 14, 8, 9, 12, 12, 15, 20, 8, 14, 8, 9,        // 5x
    12, 12, 15, 20, 8, 14, 8, 18, 12, 12, 15, 20, 8, 14, 8, 18,      // 6x
    12, 12, 15, 20, 8, 14, 8, 8, 12, 12, 15, 20, 8, 14, 8, 8,        // 7x
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,                  // 8x
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,                  // 9x
    16, 16, 16, 16, 8, 8, 8, 8, 16, 16, 16, 16, 8, 8, 8, 8,          // Ax
    16, 16, 16, 16, 8, 8, 8, 8, 16, 16, 16, 16, 8, 8, 8, 8,          // Bx
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,                  // Cx
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,                  // Dx
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 4, 8, 8,                  // Ex
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,                  // Fx
};

// DD (or FD) and the byte after it where IX or IY takes the place of HL, H,
// L or (HL); 0: the unprefixed instruction's count and the prefix's 4. DD DD
// and DD FD take the first prefix's 4 (the second starts the next step), DD
// ED 8, DD 76 8 with interrupts off; DD CB is its own grid.
constexpr Grid index_counts = {
    //0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0,            // 0x
    0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0,            // 1x
    0, 14, 20, 10, 8, 8, 11, 0, 0, 15, 20, 10, 8, 8, 11, 0,     // 2x
    0, 0, 0, 0, 23, 23, 19, 0, 0, 15, 0, 0, 0, 0, 0, 0,         // 3x
    0, 0, 0, 0, 8, 8, 19, 0, 0, 0, 0, 0, 8, 8, 19, 0,           // 4x
    0, 0, 0, 0, 8, 8, 19, 0, 0, 0, 0, 0, 8, 8, 19, 0,           // 5x
    8, 8, 8, 8, 8, 8, 19, 8, 8, 8, 8, 8, 8, 8, 19, 8,           // 6x
    19, 19, 19, 19, 19, 19, 8, 19, 0, 0, 0, 0, 8, 8, 19, 0,     // 7x
    0, 0, 0, 0, 8, 8, 19, 0, 0, 0, 0, 0, 8, 8, 19, 0,           // 8x
    0, 0, 0, 0, 8, 8, 19, 0, 0, 0, 0, 0, 8, 8, 19, 0,           // 9x
    0, 0, 0, 0, 8, 8, 19, 0, 0, 0, 0, 0, 8, 8, 19, 0,           // Ax
    0, 0, 0, 0, 8, 8, 19, 0, 0, 0, 0, 0, 8, 8, 19, 0,           // Bx
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,             // Cx
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0,             // Dx
    0, 14, 0, 23, 0, 15, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0,          // Ex
    0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 4, 0, 0,            // Fx
};

// One instruction from a state where every condition fails (F = flags) or
// holds, B = 1 (DJNZ falls through, a block instruction stops after one
// step) and A differs from the bytes compared; returns its T-states.
uint64_t time_of(std::initializer_list<uint8_t> code, uint8_t flags, uint16_t bc = 0x0101) {
    fresh();
    cpu.SP = 0xC000;
    cpu.AF = static_cast<uint16_t>(0xAA00 | flags);
    cpu.BC = bc;
    cpu.HL = cpu.DE = cpu.IX = cpu.IY = 0x9000;
    cpu.tstates = 1000;
    run_at(CODE, code);
    return cpu.tstates - 1000;
}

// F with every condition failing for the opcode's cc field, and holding.
uint8_t fails(uint8_t op) {
    const uint8_t masks[4] = {FLAG_Z, FLAG_C, FLAG_PV, FLAG_S};
    const unsigned cc = op < 0x40 ? ((op >> 3) & 7) - 4 : (op >> 3) & 7;  // JR cc has only four
    const bool set_holds = cc & 1;
    return set_holds ? 0x00 : masks[cc >> 1];
}
uint8_t holds(uint8_t op) { return fails(op) ^ 0xFF; }

bool conditional(uint8_t op) {
    for (const Taken& t : taken_counts)
        if (t.op == op && op != 0x10) return true;
    return false;
}

TEST(Tstates, UnprefixedOpcodes) {
    for (unsigned op = 0; op < 256; ++op) {
        if (base_counts[op] == 0) continue;
        const auto o = static_cast<uint8_t>(op);
        const uint8_t f = conditional(o) ? fails(o) : 0x00;
        EXPECT_EQ(time_of({o, 0x00, 0x00}, f), base_counts[op]) << std::hex << "opcode " << op;
    }
    for (const Taken& t : taken_counts) {
        const uint64_t got = t.op == 0x10 ? time_of({t.op, 0x00}, 0x00, 0x0201) : time_of({t.op, 0x00, 0x00}, holds(t.op));
        EXPECT_EQ(got, t.tstates) << std::hex << "opcode " << int{t.op} << " taken";
    }
}

TEST(Tstates, CbOpcodes) {
    for (unsigned op = 0; op < 256; ++op) {
        const unsigned want = (op & 7) != 6 ? 8 : (op >> 6) == 1 ? 12 : 15;
        EXPECT_EQ(time_of({0xCB, static_cast<uint8_t>(op)}, 0x00), want) << std::hex << "CB " << op;
    }
}

TEST(Tstates, EdOpcodes) {
    for (unsigned op = 0; op < 256; ++op) {
        const uint16_t one_step = (op & 2) ? 0x0101 : 0x0001;  // B for I/O, BC for the others
        EXPECT_EQ(time_of({0xED, static_cast<uint8_t>(op), 0x00, 0x00}, 0x00, one_step), ed_counts[op])
            << std::hex << "ED " << op;
    }
}

// An element that repeats takes 21 and, run as a step, goes back onto the
// instruction; the last takes 16. A run with no deadline goes on to the
// last element.
TEST(Tstates, RepeatingBlockSteps) {
    for (uint8_t op : {0xB0, 0xB1, 0xB2, 0xB3, 0xB8, 0xB9, 0xBA, 0xBB}) {
        const bool io = op & 2;
        const uint16_t two_steps = io ? 0x0201 : 0x0002;
        EXPECT_EQ(time_of({0xED, op}, 0x00, io ? 0x0101 : 0x0001), 16u) << std::hex << "ED " << int{op} << " one step";
        EXPECT_EQ(time_of({0xED, op}, 0x00, two_steps), 21u) << std::hex << "ED " << int{op};
        EXPECT_EQ(cpu.PC, CODE) << std::hex << "ED " << int{op};
        cpu.tstates = 1000;
        cpu.BC = two_steps;
        run_whole_at(CODE, {0xED, op});
        EXPECT_EQ(cpu.tstates - 1000, 21u + 16) << std::hex << "ED " << int{op} << " whole";
    }
}

TEST(Tstates, IndexedOpcodes) {
    for (uint8_t prefix : {0xDD, 0xFD}) {
        for (unsigned op = 0; op < 256; ++op) {
            if (op == 0xCB) continue;
            const auto o = static_cast<uint8_t>(op);
            unsigned want = index_counts[op];
            if (want == 0) want = 4 + base_counts[op];
            if (op == 0x76) want = 8;
            const uint8_t f = conditional(o) ? fails(o) : 0x00;
            EXPECT_EQ(time_of({prefix, o, 0x00, 0x00}, f), want) << std::hex << int{prefix} << " " << op;
        }
    }
}

TEST(Tstates, IndexedBitOpcodes) {
    for (uint8_t prefix : {0xDD, 0xFD}) {
        for (unsigned op = 0; op < 256; ++op) {
            const unsigned want = (op >> 6) == 1 ? 20 : 23;
            EXPECT_EQ(time_of({prefix, 0xCB, 0x05, static_cast<uint8_t>(op)}, 0x00), want)
                << std::hex << int{prefix} << " CB " << op;
        }
    }
}

// Accepting an interrupt, from a HALT: the HALT's own 4, then mode 0 (an RST
// on the bus) 13, mode 1 13, mode 2 19, the NMI 11.
TEST(Tstates, InterruptAcceptance) {
    struct Case {
        const char* name;
        uint8_t mode_bits;
        bool nmi;
        unsigned tstates;
        uint16_t target;
    } cases[] = {
        {"mode 0", 0, false, 13, 0x0028},
        {"mode 1", IM1_BIT, false, 13, 0x0038},
        {"mode 2", IM2_BIT, false, 19, 0x5634},
        {"nmi", IM2_BIT, true, 11, 0x0066},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        cpu.SP = 0xC000;
        cpu.I = 0x12;
        cpu.int_state = static_cast<uint8_t>(IFF1 | c.mode_bits);
        bus.data_bus = 0xEF;  // RST 28h, or the low byte of the vector's address
        poke(0x12EF, {0x34, 0x56});
        run_at(CODE, {0x76});
        ASSERT_EQ(cpu.halted, 1);
        if (c.nmi) orvane::z80_nmi(cpu, bus);
        else ASSERT_TRUE(orvane::z80_interrupt(cpu, bus));
        EXPECT_EQ(cpu.tstates, 4u + c.tstates);
        EXPECT_EQ(cpu.PC, c.target);
        EXPECT_EQ(cpu.halted, 0);
        EXPECT_EQ(mem_read(0xBFFE) | mem_read(0xBFFF) << 8, CODE + 1);
    }
}

}  // namespace
}  // namespace orvane::cputest
