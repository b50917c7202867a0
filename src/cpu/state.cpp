#include "cpu/z80.h"

namespace orvane {

Z80State cpu;

void reset_registers() { cpu = Z80State{}; }

// A hook for debuggers; this machine has nothing to do there.
void z80_trap(Z80State*) {}

}  // namespace orvane
