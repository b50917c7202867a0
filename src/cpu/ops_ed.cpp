#include "cpu/z80.h"

namespace orvane {
void execute_ed() {}
}  // namespace orvane
