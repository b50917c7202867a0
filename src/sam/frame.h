// The frame loop: the machine run in emulated time a frame at a time, the
// requests taken between frames, and the machine reset.
#pragma once

#include <cstdint>

#include "sam/events.h"
#include "sam/frame_geometry.h"

namespace orvane {

// The machine until a quit is taken: frame after frame of emulated time,
// each followed by the frame work and the face's pace (at real speed in a
// window, a wait for the host's clock).
void z80_run();
// One frame of emulated time from where the processor is to the next frame
// boundary, then its frame work: false when that took a quit.
bool run_frame();
// What happens at a frame boundary: the picture shown, the frame's sound
// handed on, the keys of the frame let go and the requests posted since the
// last boundary taken. False when they held a quit, which ends the run.
bool frame_work();
void machine_reset();
// Pause stops the machine between frames; the run loop goes on waiting.
bool machine_paused();
// A file's bytes into memory from page 1 on (F1 loads "samfile"); false, with
// a line on standard output, when it cannot be opened or read.
bool quick_load(const char* path);

}  // namespace orvane
