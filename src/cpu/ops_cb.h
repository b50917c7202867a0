// CB group: rotates and shifts, BIT, RES and SET on a register or on (HL).
// All 256 second bytes are defined; each is its own case, built from the bit
// fields of the byte at compile time.
#pragma once

#include "cpu/cases.h"
#include "cpu/ops_bits.h"

namespace orvane::core {

template <unsigned Op, class C>
ORVANE_INLINE void cb_op(C& c) {
    constexpr unsigned group = Op >> 6;
    constexpr unsigned o = (Op >> 3) & 7;
    constexpr unsigned r = Op & 7;
    if constexpr (r == 6) {
        bit_op_at<group, o>(c, c.HL);
    } else {
        Rotated res = bit_op<group, o>(reg8<r>(c), reg_F(c));
        if constexpr (group != 1) set_reg8<r>(c, res.value);
        set_F(c, res.flags);
    }
    c.tstates += cb_tstates(Op);
}

template <class C>
ORVANE_INLINE void exec_cb(C& c) {
    dispatch_opcode(fetch8(c), [&]<unsigned Op>() ORVANE_INLINE_LAMBDA { cb_op<Op>(c); });
}

}  // namespace orvane::core
