#include "sam/ports.h"

namespace orvane {

uint8_t port_mirror[256];

uint8_t port_in(uint8_t, uint8_t) { return 0xFF; }
void port_out(uint8_t low, uint8_t, uint8_t value) { port_mirror[low] = value; }

}  // namespace orvane
