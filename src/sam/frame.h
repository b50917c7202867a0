// The frame loop: the processor run between events, the work of each frame
// and the machine reset.
#pragma once

#include <cstdint>

#include "sam/events.h"

namespace orvane {

// The machine's run: the processor until the quit, with the frame work and
// the events between its runs.
void z80_run();
void frame_work();
// Hands a frame or NMI event to the processor (a frame interrupt only while
// IFF1 is set); other events change nothing.
void deliver_event(uint8_t event);
// For a halted processor: with interrupts off nothing can ever wake it, so
// PC goes back onto the HALT, the message is printed and the quit posted
// (returns true); with them on it returns false and changes nothing.
bool halt_stuck();
void machine_reset();
// Pause stops the machine between frames; the run loop goes on waiting.
bool machine_paused();

}  // namespace orvane
