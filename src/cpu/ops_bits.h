// Pieces shared by the CB, ED and indexed CB groups: register fields of an
// opcode resolved at compile time, and the CB operations on a memory byte.
#pragma once

#include <cstdint>

#include "cpu/ops_base.h"

namespace orvane::core {

// The register fields with HL as itself (the prefixed groups CB and ED
// never put IX or IY in its place).
template <unsigned R, class C>
ORVANE_INLINE uint8_t reg8(C& c) {
    return get8<Hl::HL, R>(c);
}

template <unsigned R, class C>
ORVANE_INLINE void set_reg8(C& c, uint8_t v) {
    set8<Hl::HL, R>(c, v);
}

// The 2-bit pair field: 0 BC, 1 DE, 2 HL, 3 SP.
template <unsigned SS, class C>
ORVANE_INLINE uint16_t& pair16(C& c) {
    return rp16<Hl::HL, SS>(c);
}

// A CB operation (group in bits 7-6, operation or bit in bits 5-3) applied
// to a byte: the new value and the new F. BIT leaves the value as it is.
template <unsigned Group, unsigned O>
ORVANE_INLINE Rotated bit_op(uint8_t v, uint8_t f) {
    static_assert(Group < 4 && O < 8);
    if constexpr (Group == 0) return rotate8(O, v, f & FLAG_C);
    else if constexpr (Group == 1) return {v, bit_test8(O, v, f)};
    else if constexpr (Group == 2) return {static_cast<uint8_t>(v & ~(1u << O)), f};
    else return {static_cast<uint8_t>(v | (1u << O)), f};
}

// The same on the byte at an address: one read and, except for BIT, one
// write of the result even when it equals the old value (the write is what
// marks the line for the screen).
template <unsigned Group, unsigned O, class C>
ORVANE_INLINE void bit_op_at(C& c, uint16_t address) {
    Rotated r = bit_op<Group, O>(read8(c, address), reg_F(c));
    if constexpr (Group != 1) write8(c, address, r.value);
    set_F(c, r.flags);
}

}  // namespace orvane::core
