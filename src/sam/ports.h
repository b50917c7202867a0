// The processor's port space: paging, palette, border, keyboard, status,
// the printer and the sound.
#pragma once

#include <cstdint>

namespace orvane {

extern uint8_t port_mirror[256];

// The printer on the far side of the printer port, in the terms of the PC
// BIOS printer service: a command, a byte, and the status it returns (bit 7
// not busy, bit 3 I/O error). The emulator connects the host's printer
// (host/printer.h); with none connected the port shows a busy printer and
// printed bytes go nowhere.
constexpr int PRINTER_WRITE = 0;
constexpr int PRINTER_INIT = 1;
constexpr int PRINTER_STATUS = 2;
using PrinterService = int (*)(int command, int byte, int port);
extern PrinterService printer_service;

uint8_t port_in(uint8_t low, uint8_t high);
void port_out(uint8_t low, uint8_t high, uint8_t value);

}  // namespace orvane
