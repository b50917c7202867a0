// The processor's view of the machine: its paged memory, its ports and the
// device changes that end a run early. Everything here is inlined into the
// run loop.
#pragma once

#include <cstdint>

#include "cpu/bus.h"
#include "sam/memory.h"
#include "sam/ports.h"
#include "sam/processor.h"

namespace orvane {

struct MachineBus {
    uint8_t read(uint16_t address) { return mem_read(address); }
    void write(uint16_t address, uint8_t value) { mem_write(address, value); }
    uint16_t read16(uint16_t address) { return mem_read16(address); }
    void write16(uint16_t address, uint16_t value) { mem_write16(address, value); }
    uint8_t in(uint16_t port) { return port_in(static_cast<uint8_t>(port), static_cast<uint8_t>(port >> 8)); }
    void out(uint16_t port, uint8_t value) {
        port_out(static_cast<uint8_t>(port), static_cast<uint8_t>(port >> 8), value);
    }
    // Nothing drives the data bus while an interrupt is acknowledged, so it
    // reads 0xFF: RST 38h in mode 0, the vector at I*256+255 in mode 2.
    uint8_t acknowledge() { return 0xFF; }
    bool stop() { return run_stop_requested; }
};
static_assert(Z80Bus<MachineBus>);

}  // namespace orvane
