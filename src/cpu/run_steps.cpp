// The inner loop of the run loop: instructions back to back until an event
// is posted.
//
// With GCC each opcode gets a dispatch of its own (labels as values): the
// indirect jump after an instruction then learns what usually follows that
// opcode, where one shared call site would mispredict most of the time, and
// the handler is inlined into its slot. This roughly doubles the
// instruction rate. Other compilers merge such jumps back into one, so they
// keep the plain loop.
#include "cpu/decode.h"

namespace orvane {

#if defined(__GNUC__) && !defined(__clang__)

void run_until_event() {
    static constexpr auto& handlers = decode::op_table<decode::Hl::HL>;
#define ORVANE_L16(h)                                                                                         \
    &&op_##h##0, &&op_##h##1, &&op_##h##2, &&op_##h##3, &&op_##h##4, &&op_##h##5, &&op_##h##6, &&op_##h##7, \
        &&op_##h##8, &&op_##h##9, &&op_##h##A, &&op_##h##B, &&op_##h##C, &&op_##h##D, &&op_##h##E, &&op_##h##F
    static const void* const slots[256] = {
        ORVANE_L16(0), ORVANE_L16(1), ORVANE_L16(2), ORVANE_L16(3), ORVANE_L16(4), ORVANE_L16(5),
        ORVANE_L16(6), ORVANE_L16(7), ORVANE_L16(8), ORVANE_L16(9), ORVANE_L16(A), ORVANE_L16(B),
        ORVANE_L16(C), ORVANE_L16(D), ORVANE_L16(E), ORVANE_L16(F),
    };
#undef ORVANE_L16

    goto* slots[fetch_byte()];

    // One slot: the instruction, the event test, the next dispatch.
#define ORVANE_OP(h, l)                                                          \
    op_##h##l : handlers[0x##h##l]();                                            \
    if (frame_event.load(std::memory_order_relaxed) != EVENT_NONE) return;       \
    goto* slots[fetch_byte()];
#define ORVANE_OP16(h)                                                                                       \
    ORVANE_OP(h, 0) ORVANE_OP(h, 1) ORVANE_OP(h, 2) ORVANE_OP(h, 3) ORVANE_OP(h, 4) ORVANE_OP(h, 5)         \
    ORVANE_OP(h, 6) ORVANE_OP(h, 7) ORVANE_OP(h, 8) ORVANE_OP(h, 9) ORVANE_OP(h, A) ORVANE_OP(h, B)         \
    ORVANE_OP(h, C) ORVANE_OP(h, D) ORVANE_OP(h, E) ORVANE_OP(h, F)
    ORVANE_OP16(0) ORVANE_OP16(1) ORVANE_OP16(2) ORVANE_OP16(3) ORVANE_OP16(4) ORVANE_OP16(5)
    ORVANE_OP16(6) ORVANE_OP16(7) ORVANE_OP16(8) ORVANE_OP16(9) ORVANE_OP16(A) ORVANE_OP16(B)
    ORVANE_OP16(C) ORVANE_OP16(D) ORVANE_OP16(E) ORVANE_OP16(F)
#undef ORVANE_OP16
#undef ORVANE_OP
}

#else

void run_until_event() {
    do {
        z80_step();
    } while (frame_event.load(std::memory_order_relaxed) == EVENT_NONE);
}

#endif

}  // namespace orvane
