// A CP/M program in a 64 KB memory image: the program at 0x0100, a BDOS at 5
// that prints through the printer ports (232 data, 233 strobe) and a warm
// boot at 0 that halts with interrupts off.
#pragma once

#include <cstdint>

namespace orvane::cpm {

constexpr uint16_t PROGRAM_BASE = 0x0100;
constexpr uint16_t BDOS_BASE = 0xFE00;  // also the top of the program's memory
constexpr uint16_t WARM_BOOT_HALT = 0x0001;
constexpr uint8_t PORT_PRINT_DATA = 232;
constexpr uint8_t PORT_PRINT_CONTROL = 233;

struct Image {
    uint8_t memory[65536];
    uint16_t pc;
    uint16_t sp;
};

// Fills the image and the registers to start with. Returns nullptr, or what
// went wrong. With stop_after_lines above 0 the BDOS goes to the warm boot
// once it has printed that many line feeds.
const char* load(const char* path, Image& image, uint8_t stop_after_lines = 0);

}  // namespace orvane::cpm
