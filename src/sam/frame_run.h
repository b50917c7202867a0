// The processor with the frame's interrupts, on any bus built on the
// machine's (the emulator's own, or a tool's that watches it).
#pragma once

#include <cstdint>

#include "cpu/z80.h"
#include "sam/interrupts.h"
#include "sam/processor.h"

namespace orvane {

// Up to T-state `until` (the instruction under way there finishes); early
// when the processor halts for good (halt_stuck). Runs stop at each raise,
// where the interrupt is accepted after the instruction that reached it.
template <Z80Bus B>
void run_with_interrupts(B& bus, uint64_t until) {
    while (cpu.tstates < until) {
        const uint64_t now = cpu.tstates;
        run_stop_requested = false;
        if (!interrupt_waiting(now)) {
            // A halted processor's wait up to the next raise is one step of
            // arithmetic in the core.
            z80_run(cpu, bus, next_interrupt(now, until));
        } else if (cpu.int_state & IFF1) {
            interrupt_accepted(now);
            z80_interrupt(cpu, bus);
        } else {
            // Interrupts off while the line is held: an instruction at a
            // time, so that an EI within the hold is answered at once.
            z80_step(cpu, bus);
        }
        if (cpu.halted && halt_stuck()) return;
    }
}

}  // namespace orvane
