// The frame loop: the processor run between events, the work of each frame
// and the machine reset.
#pragma once

#include <cstdint>

#include "sam/events.h"

namespace orvane {

void z80_run();
void frame_work();
// Hands a frame or NMI event to the processor (a frame interrupt only while
// IFF1 is set); other events change nothing.
void deliver_event(uint8_t event);
void machine_reset();

}  // namespace orvane
