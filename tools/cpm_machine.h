// A CP/M program on the machine: RAM pages 0-3 in all four sections, the
// program at 0x0100, a BDOS at 5 that prints through the printer ports and a
// warm boot at 0 that halts with interrupts off.
#pragma once

#include <cstdint>

namespace orvane::cpm {

constexpr uint16_t PROGRAM_BASE = 0x0100;
constexpr uint16_t BDOS_BASE = 0xFE00;  // also the top of the program's memory
constexpr uint16_t WARM_BOOT_HALT = 0x0001;

// Sets up the machine (pages, registers, paging, printer) and loads the
// program. Returns nullptr, or what went wrong. With stop_after_lines above
// 0 the BDOS goes to the warm boot once it has printed that many line feeds.
const char* load(const char* path, uint8_t stop_after_lines = 0);

}  // namespace orvane::cpm
