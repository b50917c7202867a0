// The bus cpm-run runs a CP/M image on: 64 KB of flat memory and the two
// printer ports, whose printed bytes go to a file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "cpm_image.h"
#include "cpu/bus.h"

namespace orvane::cpm {

struct Bus {
    uint8_t* memory;
    std::FILE* printer;
    uint8_t data = 0;
    uint8_t control = 0;

    uint8_t read(uint16_t address) { return memory[address]; }
    void write(uint16_t address, uint8_t value) { memory[address] = value; }
    uint8_t in(uint16_t) { return 0xFF; }
    // A byte is printed on the falling edge of the strobe bit.
    void out(uint16_t port, uint8_t value) {
        const uint8_t low = static_cast<uint8_t>(port);
        if (low == PORT_PRINT_DATA) {
            data = value;
        } else if (low == PORT_PRINT_CONTROL) {
            if ((control & 1) && !(value & 1)) std::fputc(data, printer);
            control = value;
        }
    }
    uint8_t acknowledge() { return 0xFF; }
};
static_assert(Z80Bus<Bus>);

}  // namespace orvane::cpm
