#include "video/pixels.h"

#include "sam/memory.h"

namespace orvane {

bool decode_line(const DisplayMemory& memory, int32_t mode, int y, uint8_t* pixels) {
    if (mode != MODE_3 && mode != MODE_4) return false;
    const uint8_t* line = (y < LINES_PER_PAGE ? memory.first : memory.second) + LINE_SIZE * (y & (LINES_PER_PAGE - 1));
    const uint8_t mask = mode == MODE_4 ? 0x0F : 0x03;
    for (int i = 0; i < LINE_SIZE; ++i) {
        pixels[2 * i] = static_cast<uint8_t>((line[i] >> 4) & mask);
        pixels[2 * i + 1] = static_cast<uint8_t>(line[i] & mask);
    }
    return true;
}

}  // namespace orvane
