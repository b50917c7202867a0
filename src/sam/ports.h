// The processor's port space: paging, palette, border, keyboard, status,
// the printer and the sound.
#pragma once

#include <cstdint>

namespace orvane {

extern uint8_t port_mirror[256];

uint8_t port_in(uint8_t low, uint8_t high);
void port_out(uint8_t low, uint8_t high, uint8_t value);

}  // namespace orvane
