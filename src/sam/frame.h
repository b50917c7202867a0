// The frame loop: the machine run in emulated time a frame at a time, the
// requests taken between frames, and the machine reset.
#pragma once

#include <cstdint>

#include "sam/events.h"
#include "sam/frame_geometry.h"

namespace orvane {

// The machine until a quit is taken: frame after frame of emulated time,
// each followed by the frame work and, at real speed, a wait for the host's
// clock.
void z80_run();
// What happens at a frame boundary: the picture shown, the frame's sound
// handed on, the keys of the frame let go, a pending F4 carried out and
// the requests posted since the last boundary taken. False when they held a
// quit, which ends the run.
bool frame_work();
void machine_reset();
// Pause stops the machine between frames; the run loop goes on waiting.
bool machine_paused();

}  // namespace orvane
