// The machine's maskable interrupts: the frame interrupt and the line
// interrupt, raised at their places in the frame (sam/frame_geometry.h) by
// the processor's T-state counter, and what STATUS shows of them.
//
// Each raise holds the interrupt line down for INTERRUPT_HOLD_TSTATES, and is
// accepted at most once: a handler that enables interrupts again at once is
// not sent the same interrupt a second time. One that finds interrupts off
// for the whole hold is lost, as on the machine.
#pragma once

#include <cstdint>

namespace orvane {

// The line interrupt register (port 249 written): 0-191 the line, 192 and
// above none.
extern uint8_t line_interrupt_register;

// The register written: a raise it moves may come before the deadline of
// the run under way, so the run is told to stop after this instruction.
void set_line_interrupt(uint8_t value);
// As after the machine's reset line: no line interrupt, nothing raised taken.
void interrupts_reset();

// STATUS bits 0-4 at `now`: bit 0 low while a line interrupt holds the line,
// bit 3 low while the frame interrupt does. Bits 1, 2 and 4 (the comms and
// MIDI interrupts, which nothing raises here) read high.
uint8_t interrupt_status(uint64_t now);

// Whether the line is held at `now` by a raise the processor has not
// accepted yet.
bool interrupt_waiting(uint64_t now);
// The processor accepts at `now`: every raise holding the line is taken.
void interrupt_accepted(uint64_t now);
// The first raise after `now`, or `limit` if that comes first.
uint64_t next_interrupt(uint64_t now, uint64_t limit);

}  // namespace orvane
