// Start-up, exit hooks and error reporting.
#pragma once

#include <cstdint>

namespace orvane {

extern int32_t error_code;
extern int saved_argc;
extern char** saved_argv;
extern int32_t handlers_installed;

[[noreturn]] void fatal_exit(int number);
void exit_handler();
void install_handlers();
void remove_handlers();

// The text printed after "Error no.%i: " for an error number.
const char* error_text(int number);

}  // namespace orvane
