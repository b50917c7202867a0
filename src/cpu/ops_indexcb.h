// DD CB d op and FD CB d op: the CB operations on (IX+d) or (IY+d). Only the
// forms on the memory byte act (and BIT with any register field); the op
// bytes that would also copy the result into a register do nothing at all,
// not even read the byte, though they take their time.
#pragma once

#include "cpu/cases.h"
#include "cpu/ops_bits.h"

namespace orvane::core {

template <unsigned Op, class C>
ORVANE_INLINE void indexcb_op(C& c, uint16_t address) {
    constexpr unsigned group = Op >> 6;
    constexpr unsigned o = (Op >> 3) & 7;
    if constexpr (group == 1 || (Op & 7) == 6) bit_op_at<group, o>(c, address);
    c.tstates += indexcb_tstates(Op);
}

// The displacement comes before the op byte, so the address is known before
// the dispatch.
template <Hl X, class C>
ORVANE_INLINE void exec_indexcb(C& c) {
    auto d = static_cast<int8_t>(fetch8(c));
    auto address = static_cast<uint16_t>(hl_reg<X>(c) + d);
    dispatch_opcode(fetch8(c), [&]<unsigned Op>() ORVANE_INLINE_LAMBDA { indexcb_op<Op>(c, address); });
}

}  // namespace orvane::core
