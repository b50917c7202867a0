// Pieces shared by the CB, ED and indexed CB decoders: register fields of an
// opcode resolved at compile time, and the CB operations on a memory byte.
#pragma once

#include <cstdint>

#include "cpu/z80.h"

namespace orvane::ops {

// The 3-bit register field: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A (6 is memory
// and never reaches these).
template <unsigned R>
inline uint8_t reg8() {
    static_assert(R < 8 && R != 6);
    if constexpr (R == 0) return hi(cpu.BC);
    else if constexpr (R == 1) return lo(cpu.BC);
    else if constexpr (R == 2) return hi(cpu.DE);
    else if constexpr (R == 3) return lo(cpu.DE);
    else if constexpr (R == 4) return hi(cpu.HL);
    else if constexpr (R == 5) return lo(cpu.HL);
    else return hi(cpu.AF);
}

template <unsigned R>
inline void set_reg8(uint8_t v) {
    static_assert(R < 8 && R != 6);
    if constexpr (R == 0) set_hi(cpu.BC, v);
    else if constexpr (R == 1) set_lo(cpu.BC, v);
    else if constexpr (R == 2) set_hi(cpu.DE, v);
    else if constexpr (R == 3) set_lo(cpu.DE, v);
    else if constexpr (R == 4) set_hi(cpu.HL, v);
    else if constexpr (R == 5) set_lo(cpu.HL, v);
    else set_hi(cpu.AF, v);
}

// The 2-bit pair field: 0 BC, 1 DE, 2 HL, 3 SP.
template <unsigned SS>
inline uint16_t& pair16() {
    static_assert(SS < 4);
    if constexpr (SS == 0) return cpu.BC;
    else if constexpr (SS == 1) return cpu.DE;
    else if constexpr (SS == 2) return cpu.HL;
    else return cpu.SP;
}

// A CB operation (group in bits 7-6, operation or bit in bits 5-3) applied
// to a byte: the new value and the new F. BIT leaves the value as it is.
template <unsigned Group, unsigned O>
inline Rotated bit_op(uint8_t v, uint8_t f) {
    static_assert(Group < 4 && O < 8);
    if constexpr (Group == 0) return rotate8(O, v, f & FLAG_C);
    else if constexpr (Group == 1) return {v, bit_test8(O, v, f)};
    else if constexpr (Group == 2) return {static_cast<uint8_t>(v & ~(1u << O)), f};
    else return {static_cast<uint8_t>(v | (1u << O)), f};
}

// The same on the byte at an address: one read and, except for BIT, one
// write of the result even when it equals the old value (the write is what
// marks the line for the screen).
template <unsigned Group, unsigned O>
inline void bit_op_at(uint16_t address) {
    Rotated r = bit_op<Group, O>(mem_read(address), reg_F());
    if constexpr (Group != 1) mem_write(address, r.value);
    set_F(r.flags);
}

}  // namespace orvane::ops
