#include "cpu/z80.h"

namespace orvane {
void execute_cb() {}
}  // namespace orvane
