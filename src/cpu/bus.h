// What the processor needs of the machine around it. The core is a template
// over the bus, so every call below is inlined into the run loop.
#pragma once

#include <concepts>
#include <cstdint>

namespace orvane {

// Required: memory read and write, port input and output on the full 16-bit
// port address, and the byte a device puts on the data bus when a maskable
// interrupt is acknowledged (an RST opcode in mode 0, the low byte of the
// vector address in mode 2).
//
// Optional, found with `requires`:
//   uint16_t read16(uint16_t address), void write16(uint16_t address, uint16_t)
//     a little-endian word, low byte at address; without them two byte
//     accesses are made, low byte first;
//   bool stop()
//     asked after every instruction; true ends the run there.
template <class B>
concept Z80Bus = requires(B& bus, uint16_t address, uint8_t value) {
    { bus.read(address) } -> std::same_as<uint8_t>;
    bus.write(address, value);
    { bus.in(address) } -> std::same_as<uint8_t>;
    bus.out(address, value);
    { bus.acknowledge() } -> std::same_as<uint8_t>;
};

}  // namespace orvane
