/*
 * Keeps the one processor state and its bus, and passes both to the core for each kind of run.
 */
#include "sam/processor.h"

#include <cstdio>

#include "cpu/z80.h"
#include "sam/events.h"
#include "sam/frame_run.h"
#include "sam/machine_bus.h"

namespace orvane {

Z80State cpu;
bool run_stop_requested = false;

namespace {
MachineBus bus;
}  // namespace

void reset_registers() {
    const uint64_t now = cpu.tstates;
    cpu = Z80State{};
    cpu.tstates = now;
}

void processor_run(uint64_t deadline) {
    // Cleared on entry, so a request left from before cannot cut this run short.
    run_stop_requested = false;
    z80_run(cpu, bus, deadline);
}
void processor_step() { z80_step(cpu, bus); }
void processor_run_until(uint64_t until) { run_with_interrupts(bus, until); }
bool processor_interrupt() { return z80_interrupt(cpu, bus); }
void processor_nmi() { z80_nmi(cpu, bus); }

bool halt_stuck() {
    if (cpu.int_state & IFF1) return false;
    cpu.halted = 0;
    // HALT is one byte and PC already stands past it: from 8001h this goes back to 8000h, the
    // address printed.
    --cpu.PC;
    std::printf("CPU HALTed and stuck at PC=%04Xh\n", static_cast<unsigned>(cpu.PC));
    std::fflush(stdout);
    post_request(REQUEST_QUIT);
    return true;
}

}  // namespace orvane
