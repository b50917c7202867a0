// The run loop, the single step and the acceptance of interrupts.
#pragma once

#include <cstdint>

#include "cpu/cases.h"
#include "cpu/ops_base.h"
#include "cpu/ops_cb.h"
#include "cpu/ops_ed.h"
#include "cpu/ops_index.h"
#include "cpu/ops_indexcb.h"

namespace orvane {

namespace core {

template <class C>
ORVANE_INLINE bool bus_stop(C& c) {
    if constexpr (requires { c.bus.stop(); }) return c.bus.stop();
    else return false;
}

// A halted processor repeats a 4 T-state step that does nothing; its time
// goes by in those steps up to the deadline.
inline void halt_until(Z80State& s, uint64_t deadline) {
    if (s.tstates < deadline)
        s.tstates += (deadline - s.tstates + HALT_STEP_TSTATES - 1) / HALT_STEP_TSTATES * HALT_STEP_TSTATES;
}

}  // namespace core

// Runs instructions, at least one, until the counter reaches the deadline or
// the bus asks to stop. Each element of a repeating block instruction counts
// as an instruction here: the run ends after the element that reaches the
// deadline, with PC back on the instruction. A HALT ends the run when there
// is no deadline; with one, the halted processor's time passes up to it. A
// run that starts halted executes nothing.
template <Z80Bus B>
[[gnu::flatten]] void z80_run(Z80State& state, B& bus, uint64_t deadline = NO_DEADLINE) {
    using namespace core;
    if (!state.halted) {
        Core<B> c(state, bus);
#if defined(__GNUC__) && !defined(__clang__)
        // With GCC each opcode gets a dispatch of its own (labels as values):
        // the indirect jump after an instruction then learns what usually
        // follows that opcode, where one shared jump would mispredict most of
        // the time. Other compilers merge such jumps back into one, so they
        // keep the plain loop.
#define ORVANE_LABEL(n) &&op_##n,
        static const void* const slots[256] = {ORVANE_EACH_256(ORVANE_LABEL)};
#undef ORVANE_LABEL
        goto* slots[fetch8(c)];
#define ORVANE_SLOT(n)                                          \
    op_##n : base_op<n>(c);                                     \
    if constexpr (n == 0x76) goto done;                         \
    if (c.tstates >= deadline || bus_stop(c)) goto done;        \
    goto* slots[fetch8(c)];
        ORVANE_EACH_256(ORVANE_SLOT)
#undef ORVANE_SLOT
#else
        do {
            switch (fetch8(c)) {
#define ORVANE_CASE(n)                      \
    case n:                                 \
        base_op<n>(c);                      \
        if constexpr (n == 0x76) goto done; \
        break;
                ORVANE_EACH_256(ORVANE_CASE)
#undef ORVANE_CASE
            }
        } while (c.tstates < deadline && !bus_stop(c));
#endif
    done:
        c.sync();
    }
    if (state.halted && deadline != NO_DEADLINE) core::halt_until(state, deadline);
}

// One instruction (one element of a repeating block instruction), or one
// 4 T-state step of a halted processor.
template <Z80Bus B>
void z80_step(Z80State& state, B& bus) {
    z80_run(state, bus, state.tstates + 1);
}

// A maskable interrupt, taken only while IFF1 is set; returns whether it
// was. Mode 2 takes its address from the table at page I, at the byte the
// bus acknowledges with; modes 0 and 1 restart at the RST the bus gives,
// which is 0x38 when nothing drives the bus. IFF2 is left as it is.
template <Z80Bus B>
bool z80_interrupt(Z80State& state, B& bus) {
    using namespace core;
    if (!(state.int_state & IFF1)) return false;
    state.int_state &= static_cast<uint8_t>(~IFF1);
    state.halted = 0;
    const uint8_t data = bus.acknowledge();
    Core<B> c(state, bus);
    uint16_t target;
    if (c.int_state & IM2_BIT) {
        target = read16(c, static_cast<uint16_t>((c.I << 8) | data));
        c.tstates += IM2_TSTATES;
    } else {
        target = (c.int_state & IM1_BIT) ? 0x0038 : static_cast<uint16_t>(data & 0x38);
        c.tstates += (c.int_state & IM1_BIT) ? IM1_TSTATES : IM0_TSTATES;
    }
    push16(c, c.PC);
    c.PC = target;
    c.sync();
    return true;
}

// The non-maskable interrupt: IFF1 saved in IFF2 and cleared, restart at
// 0x0066.
template <Z80Bus B>
void z80_nmi(Z80State& state, B& bus) {
    using namespace core;
    state.int_state =
        static_cast<uint8_t>((state.int_state & ~(IFF1 | IFF2)) | ((state.int_state & IFF1) ? IFF2 : 0));
    state.halted = 0;
    Core<B> c(state, bus);
    push16(c, c.PC);
    c.PC = 0x0066;
    c.tstates += NMI_TSTATES;
    c.sync();
}

}  // namespace orvane
