/*
 * Answers each printer call with the constant 0x90, whatever the arguments.
 */
#include "host/printer.h"

namespace orvane {

int biosprint(int, int, int) { return 0x90; }

}  // namespace orvane
