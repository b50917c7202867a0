// Stand-in for the PC BIOS printer service on printer port 0: a file, named
// by ORVANE_PRINTER (default "printer.out"), opened for appending on the first
// byte printed.
#pragma once

namespace orvane {

constexpr int PRINTER_WRITE = 0;
constexpr int PRINTER_INIT = 1;
constexpr int PRINTER_STATUS = 2;

int biosprint(int command, int byte, int port);

}  // namespace orvane
