// The machine's processor: its register record and the core run on the
// machine's bus.
#pragma once

#include <cstdint>

#include "cpu/state.h"

namespace orvane {

// Read by the rest of the machine; written by the processor's runs and the
// reset.
extern Z80State cpu;

// Clears the registers. The T-state counter is the machine's time and runs
// on through a reset.
void reset_registers();

// The core on the machine's bus (cpu/run.h says what each does). A run with
// no deadline ends at the next posted event or at a HALT.
void processor_run(uint64_t deadline = NO_DEADLINE);
void processor_step();
bool processor_interrupt();
void processor_nmi();

}  // namespace orvane
