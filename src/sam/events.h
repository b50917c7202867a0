// The requests posted to the machine from outside it (the keyboard thread,
// the desktop) and the machine's time as the devices stamp it.
#pragma once

#include <atomic>
#include <cstdint>

namespace orvane {

// F10, the close button and SIGINT/SIGTERM quit, F12 the NMI, F11 the reset,
// F1 the quick-load, F2/F3 (Shift: eject) the disk drives, F5 the
// screenshot, F7 and Alt+Enter the switch between window and whole screen.
// Each is a bit of one word, set by whoever posts it and left set until the
// main thread takes the whole word at the next frame boundary, so nothing
// posted is lost and a request posted twice in a frame is carried out once.
constexpr uint32_t REQUEST_QUIT = 1u << 0;
constexpr uint32_t REQUEST_NMI = 1u << 1;
constexpr uint32_t REQUEST_RESET = 1u << 2;
constexpr uint32_t REQUEST_LOAD = 1u << 3;
constexpr uint32_t insert_request(int drive) { return 1u << (4 + drive); }
constexpr uint32_t eject_request(int drive) { return 1u << (6 + drive); }
constexpr uint32_t REQUEST_SCREENSHOT = 1u << 8;
constexpr uint32_t REQUEST_FULLSCREEN = 1u << 9;

extern std::atomic<uint32_t> machine_requests;
static_assert(std::atomic<uint32_t>::is_always_lock_free, "posted from signal handlers");

inline void post_request(uint32_t bits) { machine_requests.fetch_or(bits, std::memory_order_release); }
inline bool request_posted(uint32_t bits) { return (machine_requests.load(std::memory_order_acquire) & bits) != 0; }

// F4 and F6 presses, counted by the keyboard thread and taken at the next
// frame boundary: an odd count switches the speed (host/pacing.h) or the
// mute (host/audio.h).
extern std::atomic<int32_t> speed_presses;
extern std::atomic<int32_t> mute_presses;
// Pause presses, counted by the keyboard thread and taken at the next frame
// boundary: an odd count pauses the machine or lets it run on.
extern std::atomic<int32_t> pause_presses;

}  // namespace orvane
