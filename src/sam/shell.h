// Start-up, exit hooks and error reporting.
#pragma once

#include <cstdint>

namespace orvane {

extern int32_t error_code;

[[noreturn]] void fatal_exit(int number);
// At exit: the disks saved, the face closed, the machine's memory freed and
// the error, if any, reported.
void exit_handler();

// The text printed after "Error no.%i: " for an error number.
const char* error_text(int number);

}  // namespace orvane
