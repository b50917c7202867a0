// Helpers for the CB, ED and indexed CB tests: a machine with RAM in all four
// sections, code placed and run one instruction at a time, and a snapshot of
// the registers to show what an instruction left alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "cpu/z80.h"
#include "sam/memory.h"
#include "test_support.h"

namespace orvane::test {

// One instruction at PC, through the run loop's own dispatch.
inline void step() { z80_step(); }

// Places the bytes at `at`, points PC there and runs one instruction.
inline void run_at(uint16_t at, std::initializer_list<uint8_t> bytes) {
    poke(at, bytes);
    cpu.PC = at;
    step();
}

inline void clear_dirty() {
    for (int p = 0; p < 4; ++p) std::memset(page_table[p]->dirty, 0, sizeof page_table[p]->dirty);
}

// Number of RAM lines (pages 0-3) written since the last clear_dirty.
inline int dirty_lines() {
    int n = 0;
    for (int p = 0; p < 4; ++p)
        for (uint8_t d : page_table[p]->dirty) n += d;
    return n;
}

inline bool same_registers(const Z80State& a, const Z80State& b) {
    return a.AF == b.AF && a.BC == b.BC && a.DE == b.DE && a.HL == b.HL && a.IX == b.IX && a.IY == b.IY &&
           a.PC == b.PC && a.SP == b.SP && a.AF_alt == b.AF_alt && a.BC_alt == b.BC_alt &&
           a.DE_alt == b.DE_alt && a.HL_alt == b.HL_alt && a.int_state == b.int_state && a.I == b.I;
}

// Distinct values in every register, so a write to the wrong one shows.
inline void distinct_registers() {
    cpu.AF = 0xA1F0;
    cpu.BC = 0xB2C3;
    cpu.DE = 0xD4E5;
    cpu.HL = 0x9876;
    cpu.IX = 0x8A5A;
    cpu.IY = 0x9B6B;
    cpu.SP = 0xF000;
    cpu.AF_alt = 0x1111;
    cpu.BC_alt = 0x2222;
    cpu.DE_alt = 0x3333;
    cpu.HL_alt = 0x4444;
    cpu.int_state = IFF1 | IM2_BIT;
    cpu.I = 0x3C;
}

// The register field r of an opcode: B C D E H L (HL) A.
inline void set_operand(unsigned r, uint8_t v) {
    switch (r) {
        case 0: set_hi(cpu.BC, v); break;
        case 1: set_lo(cpu.BC, v); break;
        case 2: set_hi(cpu.DE, v); break;
        case 3: set_lo(cpu.DE, v); break;
        case 4: set_hi(cpu.HL, v); break;
        case 5: set_lo(cpu.HL, v); break;
        case 6: mem_write(cpu.HL, v); break;
        default: set_A(v); break;
    }
}

inline uint8_t operand(unsigned r) {
    switch (r) {
        case 0: return hi(cpu.BC);
        case 1: return lo(cpu.BC);
        case 2: return hi(cpu.DE);
        case 3: return lo(cpu.DE);
        case 4: return hi(cpu.HL);
        case 5: return lo(cpu.HL);
        case 6: return mem_read(cpu.HL);
        default: return reg_A();
    }
}

// The registers of `s` with register field r set to v.
inline Z80State with_register(Z80State s, unsigned r, uint8_t v) {
    Z80State saved = cpu;
    cpu = s;
    set_operand(r, v);
    s = cpu;
    cpu = saved;
    return s;
}

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_machine(); }
    void TearDown() override { release_machine(); }
};

// The rotate and shift results that both the CB and the indexed group give.
struct RotateCase {
    unsigned op;  // 0-7: RLC RRC RL RR SLA SRA SLL SRL
    uint8_t value;
    uint8_t f_before;
    uint8_t result;
    uint8_t f_after;
};

inline constexpr RotateCase rotate_cases[] = {
    {0, 0x81, 0x00, 0x03, 0x05},  // RLC: bit 7 into bit 0 and C
    {0, 0x00, 0xFF, 0x00, 0x44},  // RLC ignores the carry; H, N, 5, 3 cleared
    {1, 0x01, 0x00, 0x80, 0x81},  // RRC
    {1, 0x02, 0x01, 0x01, 0x00},  // RRC: odd parity, no carry out
    {2, 0x80, 0x00, 0x00, 0x45},  // RL with carry clear
    {2, 0x00, 0x01, 0x01, 0x00},  // RL takes the carry into bit 0
    {3, 0x01, 0x01, 0x80, 0x81},  // RR with carry set
    {3, 0x00, 0x00, 0x00, 0x44},  // RR with carry clear
    {4, 0x80, 0x28, 0x00, 0x45},  // SLA clears bits 5 and 3 of F
    {4, 0x41, 0x01, 0x82, 0x84},  // SLA puts 0 into bit 0 whatever the carry
    {5, 0x81, 0x00, 0xC0, 0x85},  // SRA keeps bit 7
    {5, 0x7E, 0xFF, 0x3F, 0x04},  // SRA of a positive byte
    {6, 0x80, 0x00, 0x01, 0x01},  // SLL puts 1 into bit 0
    {6, 0x00, 0x28, 0x01, 0x00},  // SLL of zero is never zero
    {7, 0x01, 0x00, 0x00, 0x45},  // SRL
    {7, 0x80, 0xFF, 0x40, 0x00},  // SRL puts 0 into bit 7
};

}  // namespace orvane::test
