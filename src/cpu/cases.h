// The 256 values of an opcode byte as case labels or table entries, for the
// dispatches that are written out once per opcode.
#pragma once

#include <cstdint>

#include "cpu/state.h"

#define ORVANE_EACH_16(M, h)                                                                              \
    M(0x##h##0) M(0x##h##1) M(0x##h##2) M(0x##h##3) M(0x##h##4) M(0x##h##5) M(0x##h##6) M(0x##h##7)     \
    M(0x##h##8) M(0x##h##9) M(0x##h##A) M(0x##h##B) M(0x##h##C) M(0x##h##D) M(0x##h##E) M(0x##h##F)
#define ORVANE_EACH_256(M)                                                                                \
    ORVANE_EACH_16(M, 0) ORVANE_EACH_16(M, 1) ORVANE_EACH_16(M, 2) ORVANE_EACH_16(M, 3)                  \
    ORVANE_EACH_16(M, 4) ORVANE_EACH_16(M, 5) ORVANE_EACH_16(M, 6) ORVANE_EACH_16(M, 7)                  \
    ORVANE_EACH_16(M, 8) ORVANE_EACH_16(M, 9) ORVANE_EACH_16(M, A) ORVANE_EACH_16(M, B)                  \
    ORVANE_EACH_16(M, C) ORVANE_EACH_16(M, D) ORVANE_EACH_16(M, E) ORVANE_EACH_16(M, F)

namespace orvane::core {

// For the lambdas given to dispatch_opcode: the run loop's flatten alone
// leaves them as calls out of line, which cost the core a third of its speed.
#define ORVANE_INLINE_LAMBDA __attribute__((always_inline))

// The dispatch of a prefixed group on its opcode byte: `op` is the group's
// instruction as a template over the byte, called as
// `op.template operator()<n>()`, so each byte gets a case of its own with
// its fields known at compile time.
template <class Op>
ORVANE_INLINE void dispatch_opcode(uint8_t byte, Op&& op) {
    switch (byte) {
#define ORVANE_CASE(n) \
    case n: op.template operator()<n>(); break;
        ORVANE_EACH_256(ORVANE_CASE)
#undef ORVANE_CASE
    }
}

}  // namespace orvane::core
