#include "sam/events.h"

namespace orvane {

std::atomic<uint8_t> frame_event{EVENT_NONE};
std::atomic<int32_t> reset_pending{0};
std::atomic<int32_t> load_pending{0};
std::atomic<int32_t> insert_pending[2] = {0, 0};
std::atomic<int32_t> eject_pending[2] = {0, 0};
std::atomic<int32_t> mute_presses{0};
std::atomic<int32_t> pause_presses{0};
std::atomic<uint8_t> status_low{0};
std::atomic<int32_t> quit_requested{0};

void frame_tick() {
    status_low.store(0x17, std::memory_order_relaxed);
    post_event(EVENT_FRAME);
}

uint64_t frame_start_tstate = 0;

uint64_t emulated_now() { return frame_start_tstate; }

}  // namespace orvane
