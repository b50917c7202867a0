// The frame loop: the machine run in emulated time a frame at a time, the
// requests taken between frames, and the machine reset.
#pragma once

#include <atomic>
#include <cstdint>

#include "sam/frame_geometry.h"

namespace orvane {

// Requests to the machine: F10, the close button and SIGINT/SIGTERM quit,
// F12 the NMI, F11 the reset, F1 the quick-load, F2/F3 (Shift: eject) the
// disk drives. Each is a bit of one word, set by whoever posts it (the
// keyboard thread, a signal handler) and left set until the main thread
// takes the whole word at the next frame boundary, so nothing posted is
// lost and a request posted twice in a frame is carried out once.
constexpr uint32_t REQUEST_QUIT = 1u << 0;
constexpr uint32_t REQUEST_NMI = 1u << 1;
constexpr uint32_t REQUEST_RESET = 1u << 2;
constexpr uint32_t REQUEST_LOAD = 1u << 3;
constexpr uint32_t insert_request(int drive) { return 1u << (4 + drive); }
constexpr uint32_t eject_request(int drive) { return 1u << (6 + drive); }

extern std::atomic<uint32_t> machine_requests;
static_assert(std::atomic<uint32_t>::is_always_lock_free, "posted from signal handlers");

inline void post_request(uint32_t bits) { machine_requests.fetch_or(bits, std::memory_order_release); }
inline bool request_posted(uint32_t bits) { return (machine_requests.load(std::memory_order_acquire) & bits) != 0; }

// "Now" in emulated time, the stamp of every port write the sound hears: the
// processor's T-state counter.
uint64_t emulated_now();

// The machine until a quit is taken: frame after frame of emulated time,
// each followed by the frame work and, at real speed, a wait for the host's
// clock.
void z80_run();
// What happens at a frame boundary: the picture shown, the frame's sound
// handed on, the keys of the frame let go, a pending F4 carried out and
// the requests posted since the last boundary taken. False when they held a
// quit, which ends the run.
bool frame_work();
// For a halted processor: with interrupts off nothing can ever wake it, so
// PC goes back onto the HALT, the message is printed and the quit posted
// (returns true); with them on it returns false and changes nothing.
bool halt_stuck();
void machine_reset();

}  // namespace orvane
