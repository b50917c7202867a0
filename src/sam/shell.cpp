#include "sam/shell.h"

#include <cstdio>
#include <cstdlib>

#include "files/disk_files.h"
#include "files/printer.h"
#include "sam/face.h"
#include "sam/memory.h"
#include "sam/ports.h"
#include "sound/sound.h"

namespace orvane {

int32_t error_code = 0;
Face face{};

const char* error_text(int number) {
    switch (number) {
        case 1: return "not enough memory\n\n";
        case 3: return "Error initializing video adapter\n\n";
        case 7: return "disk read error\n\n";
        case 8: return "disk write error\n\n";
        default: return "\n\n";
    }
}

void fatal_exit(int number) {
    error_code = number;
    std::exit(number);
}

void exit_handler() {
    disk_files_save_all();
    if (face.close) face.close();
    free_pages();
    if (error_code != 0) std::printf("Error no.%i: %s", error_code, error_text(error_code));
    std::fflush(stdout);
}

int machine_power_on(const CommandLine& line, const char* rom_directory) {
    if (const int error = alloc_pages(RAM_PAGES)) return error;
    if (const int error = load_roms(rom_directory)) return error;
    // A disk that cannot be read leaves its drive empty; the machine starts
    // all the same.
    for (size_t d = 0; d < line.disks.size(); ++d) disk_insert_file(static_cast<int>(d), line.disks[d]);
    sound_power_on();
    printer_service = biosprint;
    return 0;
}

}  // namespace orvane
