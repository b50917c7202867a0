// The pace of the machine's frames against the host's clock. At real speed
// (ORVANE_SPEED=real, the default) each frame of emulated time (119,808
// T-states, 19.968 ms) ends with a sleep until that frame's deadline on the
// host's monotonic clock; the deadlines follow each other exactly, so the
// sleeps' own lateness never adds up. At max speed (ORVANE_SPEED=max)
// frames follow each other as fast as the host runs them. F4 switches
// between the two while the machine runs.
#pragma once

#include <cstdint>

#include "sam/frame_geometry.h"

namespace orvane {

enum class Speed : uint8_t { real, max };

// A frame of emulated time in host nanoseconds: 119,808 T-states at 6 MHz,
// 19,968,000 exactly.
constexpr int64_t FRAME_NANOSECONDS = static_cast<int64_t>(T_STATES_PER_FRAME) * 1000 / 6;
static_assert(FRAME_NANOSECONDS * 6 == static_cast<int64_t>(T_STATES_PER_FRAME) * 1000);

// The speed the run's settings chose (--speed, ORVANE_SPEED) at the first
// call, the speed F4 left at later ones; the sound told of it, and the first
// deadline one frame from now.
void pacing_start();
Speed current_speed();
// A change of speed, with its notice; the sound is told (max speed mutes the
// speakers) and real speed starts its deadlines afresh from now.
void set_speed(Speed speed);
// At a frame boundary: an odd number of F4 presses since the last one
// switches the speed.
void speed_frame();
// After a frame's work: at real speed, the sleep until its deadline.
void pace_frame();
// A frame's time of a paused machine, at either speed; the frame after it
// is due a frame later.
void pace_paused_frame();

// The deadlines as numbers, apart from the clock. `deadline` is the end of
// the frame just run; the result is the time to sleep until, where a result
// not after `now` means no sleep. A host that is late by up to a frame runs
// the next frame at once and so catches up; one that is later gives up the
// lost time: the next deadline is then a frame from now, not a rush of
// frames to make up for it.
struct PaceStep {
    int64_t sleep_until;
    int64_t next_deadline;
};
PaceStep pace_step(int64_t deadline, int64_t now);

}  // namespace orvane
