#include "cpu/z80.h"

namespace orvane {
void execute_dd() {}
void execute_fd() {}
}  // namespace orvane
