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
// no deadline ends at a HALT.
void processor_run(uint64_t deadline = NO_DEADLINE);
void processor_step();
bool processor_interrupt();
void processor_nmi();
// With the frame's interrupts (sam/frame_run.h).
void processor_run_until(uint64_t until);
// For a halted processor: with interrupts off nothing can ever wake it, so
// PC goes back onto the HALT, the message is printed and the quit posted
// (returns true); with them on it returns false and changes nothing.
bool halt_stuck();

// Set by a device whose change the run's deadline did not allow for: the
// run ends after the instruction under way. Each run clears it.
extern bool run_stop_requested;
inline void stop_run_after_this_instruction() { run_stop_requested = true; }

// "Now" for the devices: while a port access runs, the T-state at which its
// I/O cycle starts.
inline uint64_t machine_now() { return cpu.tstates; }

}  // namespace orvane
