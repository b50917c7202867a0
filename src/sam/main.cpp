#include <cstdlib>

#include "host/display.h"
#include "host/printer.h"
#include "sam/frame.h"
#include "sam/memory.h"
#include "sam/ports.h"
#include "sam/shell.h"

int main(int argc, char** argv) {
    using namespace orvane;
    saved_argc = argc;
    saved_argv = argv;
    std::atexit(exit_handler);
    if (const int error = display_init()) fatal_exit(error);
    error_code = alloc_pages(RAM_PAGES);
    if (error_code != 0) return 1;
    error_code = load_roms(".");
    if (error_code != 0) return error_code;
    install_handlers();
    printer_service = biosprint;
    machine_reset();
    z80_run();
    std::exit(0);
}
