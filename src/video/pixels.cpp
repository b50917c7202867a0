#include "video/pixels.h"

#include <cstring>

#include "sam/memory.h"

namespace orvane {

namespace {

constexpr int CELLS = DISPLAY_W / 8;  // bytes of pixels in a line of modes 1 and 2
constexpr int MODE1_ATTRIBUTES = 6144;
constexpr int MODE2_ATTRIBUTES = 8192;

// One bit a pixel, the cell's ink for a set bit and its paper otherwise,
// each pixel twice.
void decode_cells(const uint8_t* pixels, const uint8_t* attributes, bool flash_swapped, uint8_t* out) {
    for (int c = 0; c < CELLS; ++c) {
        const uint8_t a = attributes[c];
        const uint8_t bright = (a & ATTR_BRIGHT) ? 8 : 0;
        uint8_t ink = static_cast<uint8_t>((a & ATTR_INK) + bright);
        uint8_t paper = static_cast<uint8_t>(((a & ATTR_PAPER) >> 3) + bright);
        if ((a & ATTR_FLASH) && flash_swapped) {
            const uint8_t t = ink;
            ink = paper;
            paper = t;
        }
        const uint8_t bits = pixels[c];
        for (int b = 0; b < 8; ++b) {
            const uint8_t entry = (bits & (0x80 >> b)) ? ink : paper;
            out[0] = entry;
            out[1] = entry;
            out += 2;
        }
    }
}

}  // namespace

LineSource line_source(int32_t mode, int y) {
    switch (mode) {
        case MODE_1:
            // The older machines' layout: thirds of 64 lines, and within a
            // third the eight lines of a character row 256 bytes apart.
            return {0, ((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2), MODE1_ATTRIBUTES + (y >> 3) * CELLS};
        case MODE_2:
            return {0, y * CELLS, MODE2_ATTRIBUTES + y * CELLS};
        default:
            return {y < LINES_PER_PAGE ? 0 : 1, LINE_SIZE * (y & (LINES_PER_PAGE - 1)), -1};
    }
}

void decode_line(const DisplayMemory& memory, int32_t mode, int y, bool flash_swapped, uint8_t* pixels) {
    const LineSource source = line_source(mode, y);
    const uint8_t* page = source.page ? memory.second : memory.first;
    const uint8_t* line = page + source.pixels;
    if (mode == MODE_1 || mode == MODE_2) {
        decode_cells(line, page + source.attributes, flash_swapped, pixels);
    } else if (mode == MODE_4) {
        for (int i = 0; i < LINE_SIZE; ++i) {
            const uint8_t high = static_cast<uint8_t>(line[i] >> 4), low = static_cast<uint8_t>(line[i] & 0x0F);
            pixels[4 * i] = pixels[4 * i + 1] = high;
            pixels[4 * i + 2] = pixels[4 * i + 3] = low;
        }
    } else {
        for (int i = 0; i < LINE_SIZE; ++i)
            for (int p = 0; p < 4; ++p) pixels[4 * i + p] = static_cast<uint8_t>((line[i] >> (6 - 2 * p)) & 0x03);
    }
}

void window_row(const uint32_t* row, int scale, uint32_t* out) {
    const int width = PC_SCREEN_W * scale;
    if (scale == 2) {
        std::memcpy(out, row, sizeof(uint32_t) * PICTURE_W);
        return;
    }
    // Window pixel x has its centre at (2x + 1) / (2 * scale) PC pixels, which
    // is picture pixel (2x + 1) / scale; counted up rather than divided.
    int centre = 1, source = 0, next = scale;
    for (int x = 0; x < width; ++x, centre += 2) {
        while (centre >= next) {
            ++source;
            next += scale;
        }
        out[x] = row[source];
    }
}

}  // namespace orvane
