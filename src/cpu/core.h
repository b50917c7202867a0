// The processor as the run loop holds it: a copy of the register record in
// local variables, the bus, and the record itself to write back to. Every
// helper here is forced inline, so the copy never has its address taken and
// the compiler can keep the registers in host registers for the whole run.
// The bus's own functions are inlined by the run loop's flatten attribute.
#pragma once

#include <cstdint>

#include "cpu/bus.h"
#include "cpu/state.h"

namespace orvane::core {

template <class B>
struct Core : Z80State {
    ORVANE_INLINE Core(Z80State& state, B& b) : Z80State(state), bus(b), record(state) {}
    B& bus;
    Z80State& record;

    // Before anything outside the processor looks: a port, the trap, the
    // end of the run.
    ORVANE_INLINE void sync() { record = *this; }
};

// ---- memory ----

template <class C>
ORVANE_INLINE uint8_t read8(C& c, uint16_t address) {
    return c.bus.read(address);
}

template <class C>
ORVANE_INLINE void write8(C& c, uint16_t address, uint8_t value) {
    c.bus.write(address, value);
}

template <class C>
ORVANE_INLINE uint16_t read16(C& c, uint16_t address) {
    if constexpr (requires { c.bus.read16(address); }) {
        return c.bus.read16(address);
    } else {
        uint8_t low = c.bus.read(address);
        return static_cast<uint16_t>(low | (c.bus.read(static_cast<uint16_t>(address + 1)) << 8));
    }
}

template <class C>
ORVANE_INLINE void write16(C& c, uint16_t address, uint16_t value) {
    if constexpr (requires { c.bus.write16(address, value); }) {
        c.bus.write16(address, value);
    } else {
        c.bus.write(address, lo(value));
        c.bus.write(static_cast<uint16_t>(address + 1), hi(value));
    }
}

template <class C>
ORVANE_INLINE uint8_t fetch8(C& c) {
    return read8(c, c.PC++);
}

template <class C>
ORVANE_INLINE uint16_t fetch16(C& c) {
    uint16_t v = read16(c, c.PC);
    c.PC = static_cast<uint16_t>(c.PC + 2);
    return v;
}

// The high byte goes to SP-1 first, then the low byte to SP-2, where the
// bus takes the word in two.
template <class C>
ORVANE_INLINE void push16(C& c, uint16_t v) {
    if constexpr (requires { c.bus.write16(c.SP, v); }) {
        c.SP = static_cast<uint16_t>(c.SP - 2);
        c.bus.write16(c.SP, v);
    } else {
        write8(c, --c.SP, hi(v));
        write8(c, --c.SP, lo(v));
    }
}

template <class C>
ORVANE_INLINE uint16_t pop16(C& c) {
    uint16_t v = read16(c, c.SP);
    c.SP = static_cast<uint16_t>(c.SP + 2);
    return v;
}

// ---- ports ----
// Offset: the T-states from the start of the handler's own opcode fetch to
// the start of the I/O cycle; the handler's count is added after it, so the
// counter at this point is where that fetch began.

template <unsigned Offset, class C>
ORVANE_INLINE uint8_t port_in(C& c, uint16_t port) {
    c.sync();
    c.record.tstates += Offset;
    return c.bus.in(port);
}

template <unsigned Offset, class C>
ORVANE_INLINE void port_out(C& c, uint16_t port, uint8_t value) {
    c.sync();
    c.record.tstates += Offset;
    c.bus.out(port, value);
}

// ---- A and F ----

template <class C>
ORVANE_INLINE uint8_t reg_A(const C& c) {
    return hi(c.AF);
}
template <class C>
ORVANE_INLINE uint8_t reg_F(const C& c) {
    return lo(c.AF);
}
template <class C>
ORVANE_INLINE void set_A(C& c, uint8_t v) {
    set_hi(c.AF, v);
}
template <class C>
ORVANE_INLINE void set_F(C& c, uint8_t v) {
    set_lo(c.AF, v);
}

// ---- flag rules; each returns the result and leaves the whole new F ----

template <class C>
ORVANE_INLINE uint8_t add8(C& c, uint8_t a, uint8_t x, unsigned carry) {
    unsigned t = a + x + carry;
    uint8_t r = static_cast<uint8_t>(t);
    set_F(c, sz_table[r] | ((a ^ x ^ r) & FLAG_H) | ((((~(a ^ x)) & (x ^ r)) >> 5) & FLAG_PV) | ((t >> 8) & FLAG_C));
    return r;
}

template <class C>
ORVANE_INLINE uint8_t sub8(C& c, uint8_t a, uint8_t x, unsigned carry) {
    unsigned t = static_cast<unsigned>(a) - x - carry;
    uint8_t r = static_cast<uint8_t>(t);
    set_F(c, sz_table[r] | ((a ^ x ^ r) & FLAG_H) | ((((a ^ x) & (a ^ r)) >> 5) & FLAG_PV) | FLAG_N |
                 ((t >> 8) & FLAG_C));
    return r;
}

template <class C>
ORVANE_INLINE uint8_t inc8(C& c, uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v + 1);
    set_F(c, (reg_F(c) & FLAG_C) | sz_table[r] | ((r & 0x0F) == 0 ? FLAG_H : 0) | (r == 0x80 ? FLAG_PV : 0));
    return r;
}

template <class C>
ORVANE_INLINE uint8_t dec8(C& c, uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v - 1);
    set_F(c, (reg_F(c) & FLAG_C) | sz_table[r] | FLAG_N | ((r & 0x0F) == 0x0F ? FLAG_H : 0) |
                 (r == 0x7F ? FLAG_PV : 0));
    return r;
}

template <class C>
ORVANE_INLINE void and8(C& c, uint8_t x) {
    uint8_t a = reg_A(c) & x;
    c.AF = static_cast<uint16_t>((a << 8) | szp_table[a] | FLAG_H);
}

template <class C>
ORVANE_INLINE void or8(C& c, uint8_t x) {
    uint8_t a = reg_A(c) | x;
    c.AF = static_cast<uint16_t>((a << 8) | szp_table[a]);
}

template <class C>
ORVANE_INLINE void xor8(C& c, uint8_t x) {
    uint8_t a = reg_A(c) ^ x;
    c.AF = static_cast<uint16_t>((a << 8) | szp_table[a]);
}

template <class C>
ORVANE_INLINE uint16_t add16(C& c, uint16_t d, uint16_t s) {
    uint32_t t = static_cast<uint32_t>(d) + s;
    uint16_t r = static_cast<uint16_t>(t);
    set_F(c, (reg_F(c) & 0xEC) | (((d ^ s ^ r) >> 8) & FLAG_H) | ((t >> 16) & FLAG_C));
    return r;
}

// ---- rotate, shift and bit-test rules (CB and the indexed CB groups) ----
// Unlike the rules above these return F rather than store it, so the indexed
// forms can share them without touching a register.

struct Rotated {
    uint8_t value;
    uint8_t flags;
};

// op 0-7: RLC RRC RL RR SLA SRA SLL SRL; carry is the C flag before (0 or 1).
// F is built afresh: S, Z, parity of the result and the carry out.
ORVANE_INLINE constexpr Rotated rotate8(unsigned op, uint8_t v, unsigned carry) {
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
ORVANE_INLINE constexpr uint8_t bit_test8(unsigned bit, uint8_t v, uint8_t f) {
    return static_cast<uint8_t>((f & 0xBD) | FLAG_H | (((v >> (bit & 7)) & 1) ? 0 : FLAG_Z));
}

}  // namespace orvane::core
