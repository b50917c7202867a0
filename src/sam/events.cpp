#include "sam/events.h"

#include "sam/processor.h"

namespace orvane {

std::atomic<uint32_t> machine_requests{0};
std::atomic<int32_t> speed_presses{0};
std::atomic<int32_t> mute_presses{0};
std::atomic<int32_t> pause_presses{0};

uint64_t emulated_now() { return machine_now(); }

}  // namespace orvane
