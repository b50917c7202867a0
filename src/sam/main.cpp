#include <cstdio>
#include <cstdlib>

#include "host/audio.h"
#include "host/disk_files.h"
#include "host/display.h"
#include "host/printer.h"
#include "sam/command_line.h"
#include "sam/frame.h"
#include "sam/memory.h"
#include "sam/ports.h"
#include "sam/shell.h"
#include "sound/sound.h"

int main(int argc, char** argv) {
    using namespace orvane;
    saved_argc = argc;
    saved_argv = argv;
    CommandLine line;
    std::string why;
    if (!parse_command_line(argc, argv, line, why)) {
        std::fprintf(stderr, "orvane: %s\n", why.c_str());
        return USAGE_STATUS;
    }
    std::atexit(exit_handler);
    if (const int error = display_init()) fatal_exit(error);
    error_code = alloc_pages(RAM_PAGES);
    if (error_code != 0) return 1;
    error_code = load_roms(".");
    if (error_code != 0) return error_code;
    // A disk that cannot be read leaves its drive empty; the machine starts
    // all the same.
    for (size_t d = 0; d < line.disks.size(); ++d) disk_insert_file(static_cast<int>(d), line.disks[d]);
    sound_power_on();
    audio_open();
    install_handlers();
    printer_service = biosprint;
    machine_reset();
    z80_run();
    std::exit(0);
}
