// The DD and FD groups: the base instructions with IX or IY in the place of
// HL, one dispatch on the byte after the prefix.
#pragma once

#include "cpu/cases.h"
#include "cpu/ops_base.h"

namespace orvane::core {

// Every second byte but the five special ones and the 85 that involve HL
// runs as the plain instruction.
constexpr int count_plain() {
    int plain = 0;
    for (unsigned op = 0; op < 256; ++op)
        if (!uses_hl(op) && op != 0xCB && op != 0xDD && op != 0xED && op != 0xFD && op != 0x76) ++plain;
    return plain;
}
static_assert(count_plain() == 166);

template <unsigned Op, Hl X, class C>
ORVANE_INLINE void index_op(C& c) {
    if constexpr (Op == 0xCB) exec_indexcb<X>(c);
    else if constexpr (Op == 0xDD || Op == 0xFD) index_prefix(c);
    else if constexpr (Op == 0xED) index_ed(c);
    else if constexpr (Op == 0x76) index_halt(c);
    else if constexpr (!uses_hl(Op)) base_fields<Op, Hl::HL>(c);
    else base_fields<Op, X>(c);
    c.tstates += index_tstates(Op);
}

template <Hl X, class C>
ORVANE_INLINE void exec_index(C& c) {
    dispatch_opcode(fetch8(c), [&]<unsigned Op>() ORVANE_INLINE_LAMBDA { index_op<Op, X>(c); });
}

}  // namespace orvane::core
