// Pieces shared by the CB, ED and indexed CB decoders: register fields of an
// opcode resolved at compile time, and the CB operations on a memory byte.
#pragma once

#include <cstdint>

#include "cpu/decode.h"
#include "cpu/z80.h"

namespace orvane::ops {

// The register fields with HL as itself (the prefixed groups CB and ED
// never put IX or IY in its place).
template <unsigned R>
inline uint8_t reg8() {
    return decode::get8<decode::Hl::HL, R>();
}

template <unsigned R>
inline void set_reg8(uint8_t v) {
    decode::set8<decode::Hl::HL, R>(v);
}

// The 2-bit pair field: 0 BC, 1 DE, 2 HL, 3 SP.
template <unsigned SS>
inline uint16_t& pair16() {
    return decode::rp16<decode::Hl::HL, SS>();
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
