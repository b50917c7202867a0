// The machine's events: what the timer, the keyboard and the desktop post
// for the run loop, the machine's own view of the 50 Hz tick, and its time.
#pragma once

#include <atomic>
#include <cstdint>

namespace orvane {

// What frame_event holds.
enum : uint8_t { EVENT_NONE = 0, EVENT_FRAME = 1, EVENT_QUIT = 2, EVENT_NMI = 3 };

// Written by the timer and keyboard threads and by the main thread; tested
// after every instruction.
extern std::atomic<uint8_t> frame_event;
// Set by the hotkeys on the keyboard thread, taken by frame_work.
extern std::atomic<int32_t> reset_pending;
extern std::atomic<int32_t> load_pending;
// F2/F3 and Shift+F2/F3: a disk to choose for drive 1 or 2, or the drive
// to empty; taken by frame_work.
extern std::atomic<int32_t> insert_pending[2];
extern std::atomic<int32_t> eject_pending[2];
// F6 presses, counted by the keyboard thread and taken by the host's audio
// at the next frame.
extern std::atomic<int32_t> mute_presses;
// Pause presses, counted by the keyboard thread and taken by the run loop.
extern std::atomic<int32_t> pause_presses;
// The low five bits of STATUS; only frame_tick writes them.
extern std::atomic<uint8_t> status_low;

// Set with every quit posted and taken when the run ends. A quit (F10, the
// close button, SIGTERM) must not be lost to a tick or a hotkey that comes
// after it but before the loop has read the event, nor to the clear at the
// start of the next frame: the run then ends at the next event instead.
extern std::atomic<int32_t> quit_requested;

// A post is a plain store (a later one replaces an earlier one) and wakes a
// HALT that is waiting for it.
inline void post_event(uint8_t event) {
    if (event == EVENT_QUIT) quit_requested.store(1, std::memory_order_release);
    frame_event.store(event, std::memory_order_release);
    frame_event.notify_all();
}

// The 50 Hz tick: the frame interrupt's STATUS bits and its event.
void frame_tick();

// The processor's clock: 6 MHz, 119,808 T-states a frame.
constexpr uint64_t T_STATES_PER_FRAME = 119808;

// The T-state at which the current frame started; frame_work moves it on
// by a frame.
extern uint64_t frame_start_tstate;

// "Now" in emulated time, the stamp of every port write that the sound
// hears. Until the processor counts T-states it is the start of the current
// frame: register writes then take effect a frame at a time, and the
// beeper's changes within a frame cancel out.
uint64_t emulated_now();

}  // namespace orvane
