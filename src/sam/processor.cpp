#include "sam/processor.h"

#include "cpu/z80.h"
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
    run_stop_requested = false;
    z80_run(cpu, bus, deadline);
}
void processor_step() { z80_step(cpu, bus); }
void processor_run_until(uint64_t until) { run_with_interrupts(bus, until); }
bool processor_interrupt() { return z80_interrupt(cpu, bus); }
void processor_nmi() { z80_nmi(cpu, bus); }

}  // namespace orvane
