#include "cpu/z80.h"

namespace orvane {
void execute_ddcb() {}
void execute_fdcb() {}
}  // namespace orvane
