#include "sam/shell.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/disk_files.h"
#include "files/notice.h"
#include "files/printer.h"
#include "files/rom_search.h"
#include "sam/face.h"
#include "sam/memory.h"
#include "sam/ports.h"
#include "sam/settings.h"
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

namespace {

// Finds the ROM and loads it into its pages: 0, or 7 with a line on stderr
// that says which files were tried or which one is at fault.
int find_and_load_roms() {
    const std::vector<std::string> places = rom_places_here(settings.rom_dir);
    const RomSearch roms = find_roms(places);
    if (roms.dir.empty()) {
        problem(rom_missing_message(roms, user_rom_dir_here()));
        return 7;
    }
    if (!settings.rom_dir.empty() && roms.dir != places.front())
        notice("no ROM in " + places.front() + "; using the one in " + roms.dir);
    const int error = load_roms(roms.dir.c_str());
    if (error != 0) problem(rom_fault_message(roms.dir));
    return error;
}

}  // namespace

int machine_power_on(const CommandLine& line, const char* rom_directory) {
    if (const int error = alloc_pages(RAM_PAGES)) {
        problem("not enough memory for the machine's 512 KB of RAM and its ROM; close other programs and start again");
        return error;
    }
    if (const int error = rom_directory ? load_roms(rom_directory) : find_and_load_roms()) return error;
    // A disk that cannot be read leaves its drive empty; the machine starts
    // all the same.
    const std::vector<std::string>& disks = line.settings.disks;
    for (size_t d = 0; d < disks.size(); ++d) disk_insert_file(static_cast<int>(d), disks[d]);
    sound_power_on();
    printer_service = biosprint;
    return 0;
}

}  // namespace orvane
