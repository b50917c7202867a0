// Stand-in for the PC BIOS printer service on printer port 0: a file, named
// by the printer setting (default "printer.out"), opened for appending on the
// first byte printed. The emulator connects it to the machine's printer port as
// its printer_service.
#pragma once

#include "sam/ports.h"

namespace orvane {

int biosprint(int command, int byte, int port);

}  // namespace orvane
