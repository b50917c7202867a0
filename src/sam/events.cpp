/*
 * All start at zero: no request posted, no press counted.
 */
#include "sam/events.h"

namespace orvane {

std::atomic<uint32_t> machine_requests{0};
std::atomic<int32_t> speed_presses{0};
std::atomic<int32_t> mute_presses{0};
std::atomic<int32_t> pause_presses{0};

}  // namespace orvane
