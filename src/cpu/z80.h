// The Z80: register record, flag tables and rules, operand helpers and the
// decoder entry points. Everything here runs on the main thread.
#pragma once

#include <array>
#include <cstdint>

#include "sam/memory.h"

namespace orvane {

struct Z80State {
    uint16_t AF, BC, DE, HL, IX, IY, PC, SP;
    uint16_t AF_alt, BC_alt, DE_alt, HL_alt;
    uint8_t int_state;
    uint8_t I;
};

extern Z80State cpu;

// int_state bits
constexpr uint8_t IFF1 = 0x01;
constexpr uint8_t IM1_BIT = 0x02;
constexpr uint8_t IM2_BIT = 0x04;
constexpr uint8_t IFF2 = 0x40;

// F bits
constexpr uint8_t FLAG_S = 0x80;
constexpr uint8_t FLAG_Z = 0x40;
constexpr uint8_t FLAG_H = 0x10;
constexpr uint8_t FLAG_PV = 0x04;
constexpr uint8_t FLAG_N = 0x02;
constexpr uint8_t FLAG_C = 0x01;

// S and Z, parity, and both, for an 8-bit result; computed at compile time.
constexpr std::array<uint8_t, 256> make_flag_table(bool sz, bool parity) {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int ones = 0;
        for (int b = 0; b < 8; ++b) ones += (v >> b) & 1;
        uint8_t f = 0;
        if (sz) f |= static_cast<uint8_t>((v & FLAG_S) | (v == 0 ? FLAG_Z : 0));
        if (parity && ones % 2 == 0) f |= FLAG_PV;
        t[v] = f;
    }
    return t;
}
inline constexpr std::array<uint8_t, 256> sz_table = make_flag_table(true, false);
inline constexpr std::array<uint8_t, 256> parity_table = make_flag_table(false, true);
inline constexpr std::array<uint8_t, 256> szp_table = make_flag_table(true, true);

// 8-bit halves of the register pairs.
inline uint8_t hi(uint16_t pair) { return static_cast<uint8_t>(pair >> 8); }
inline uint8_t lo(uint16_t pair) { return static_cast<uint8_t>(pair); }
inline void set_hi(uint16_t& pair, uint8_t v) { pair = static_cast<uint16_t>((pair & 0x00FF) | (v << 8)); }
inline void set_lo(uint16_t& pair, uint8_t v) { pair = static_cast<uint16_t>((pair & 0xFF00) | v); }

inline uint8_t reg_A() { return hi(cpu.AF); }
inline uint8_t reg_F() { return lo(cpu.AF); }
inline void set_A(uint8_t v) { set_hi(cpu.AF, v); }
inline void set_F(uint8_t v) { set_lo(cpu.AF, v); }

// Operand fetches and the stack, one byte at a time through memory.
inline uint8_t fetch_byte() { return mem_read(cpu.PC++); }
inline uint16_t fetch_word() {
    uint8_t low = fetch_byte();
    return static_cast<uint16_t>(low | (fetch_byte() << 8));
}
inline void push_word(uint16_t v) {
    mem_write(--cpu.SP, hi(v));
    mem_write(--cpu.SP, lo(v));
}
inline uint16_t pop_word() {
    uint8_t low = mem_read(cpu.SP++);
    return static_cast<uint16_t>(low | (mem_read(cpu.SP++) << 8));
}

// Flag rules. Each returns the result and leaves the whole new F in cpu.AF.
inline uint8_t add8(uint8_t a, uint8_t x, unsigned c) {
    unsigned t = a + x + c;
    uint8_t r = static_cast<uint8_t>(t);
    uint8_t f = sz_table[r] | ((a ^ x ^ r) & FLAG_H) | ((((~(a ^ x)) & (x ^ r)) >> 5) & FLAG_PV) |
                ((t >> 8) & FLAG_C);
    set_F(f);
    return r;
}
inline uint8_t sub8(uint8_t a, uint8_t x, unsigned c) {
    unsigned t = static_cast<unsigned>(a) - x - c;
    uint8_t r = static_cast<uint8_t>(t);
    uint8_t f = sz_table[r] | ((a ^ x ^ r) & FLAG_H) | ((((a ^ x) & (a ^ r)) >> 5) & FLAG_PV) | FLAG_N |
                ((t >> 8) & FLAG_C);
    set_F(f);
    return r;
}
inline uint8_t inc8(uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v + 1);
    set_F((reg_F() & FLAG_C) | sz_table[r] | ((r & 0x0F) == 0 ? FLAG_H : 0) | (r == 0x80 ? FLAG_PV : 0));
    return r;
}
inline uint8_t dec8(uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v - 1);
    set_F((reg_F() & FLAG_C) | sz_table[r] | FLAG_N | ((r & 0x0F) == 0x0F ? FLAG_H : 0) |
          (r == 0x7F ? FLAG_PV : 0));
    return r;
}
inline void and8(uint8_t x) {
    uint8_t a = reg_A() & x;
    cpu.AF = static_cast<uint16_t>((a << 8) | szp_table[a] | FLAG_H);
}
inline void or8(uint8_t x) {
    uint8_t a = reg_A() | x;
    cpu.AF = static_cast<uint16_t>((a << 8) | szp_table[a]);
}
inline void xor8(uint8_t x) {
    uint8_t a = reg_A() ^ x;
    cpu.AF = static_cast<uint16_t>((a << 8) | szp_table[a]);
}
inline uint16_t add16(uint16_t d, uint16_t s) {
    uint32_t t = static_cast<uint32_t>(d) + s;
    uint16_t r = static_cast<uint16_t>(t);
    set_F((reg_F() & 0xEC) | (((d ^ s ^ r) >> 8) & FLAG_H) | ((t >> 16) & FLAG_C));
    return r;
}

// ---- Rotate, shift and bit-test rules (CB and the indexed CB groups) ----
// Unlike the rules above these return F rather than store it, so the indexed
// forms can share them without touching a register.

struct Rotated {
    uint8_t value;
    uint8_t flags;
};

// op 0-7: RLC RRC RL RR SLA SRA SLL SRL; carry is the C flag before (0 or 1).
// F is built afresh: S, Z, parity of the result and the carry out.
constexpr Rotated rotate8(unsigned op, uint8_t v, unsigned carry) {
    unsigned r = 0;
    unsigned out = 0;
    switch (op & 7) {
        case 0: r = (v << 1) | (v >> 7); out = v >> 7; break;
        case 1: r = (v >> 1) | (v << 7); out = v & 1; break;
        case 2: r = (v << 1) | (carry & 1); out = v >> 7; break;
        case 3: r = (v >> 1) | ((carry & 1) << 7); out = v & 1; break;
        case 4: r = v << 1; out = v >> 7; break;
        case 5: r = (v >> 1) | (v & 0x80); out = v & 1; break;
        case 6: r = (v << 1) | 1; out = v >> 7; break;
        case 7: r = v >> 1; out = v & 1; break;
    }
    uint8_t result = static_cast<uint8_t>(r);
    return {result, static_cast<uint8_t>(szp_table[result] | out)};
}

// Z from the tested bit, H set, N clear; S, P/V, C and bits 5 and 3 kept.
constexpr uint8_t bit_test8(unsigned bit, uint8_t v, uint8_t f) {
    return static_cast<uint8_t>((f & 0xBD) | FLAG_H | (((v >> (bit & 7)) & 1) ? 0 : FLAG_Z));
}

// ---- end of rotate, shift and bit-test rules ----

// Decoders. Each is entered with PC at the byte after its prefix (or, for
// the indexed bit groups, at the displacement byte) and returns when the
// instruction is complete.
using OpHandler = void (*)();
extern const OpHandler base_table[256];
void execute_cb();
void execute_ed();
void execute_dd();
void execute_fd();
void execute_ddcb();
void execute_fdcb();
void z80_trap(Z80State* state);

void reset_registers();

// One instruction: fetch the opcode and dispatch through base_table.
inline void z80_step() { base_table[fetch_byte()](); }

// Steps, at least one, until frame_event is non-zero: the run loop between
// two events. Each step is exactly what z80_step does.
void run_until_event();

}  // namespace orvane
