#include <cstdio>
#include <cstdlib>

#include "host/audio.h"
#include "host/disk_files.h"
#include "host/display.h"
#include "host/joystick.h"
#include "host/notice.h"
#include "host/printer.h"
#include "host/rom_search.h"
#include "sam/command_line.h"
#include "sam/frame.h"
#include "sam/memory.h"
#include "sam/ports.h"
#include "sam/settings.h"
#include "sam/shell.h"
#include "sound/sound.h"

namespace orvane {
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
}  // namespace orvane

int main(int argc, char** argv) {
    using namespace orvane;
    saved_argc = argc;
    saved_argv = argv;
    CommandLine line = parse_command_line(argc, argv);
    switch (line.outcome) {
        case Parsed::help:
        case Parsed::version:
            std::fputs(line.text.c_str(), stdout);
            return 0;
        case Parsed::bad:
            std::fputs(line.text.c_str(), stderr);
            return USAGE_STATUS;
        case Parsed::run:
            break;
    }
    settings = std::move(line.settings);
    for (const std::string& warning : line.warnings) problem(warning);
    std::atexit(exit_handler);
    if (const int error = display_init()) {
        // The X display's own failures have said what they are.
        if (error == 1) problem("not enough memory for the window's picture; close other programs and start again");
        fatal_exit(error);
    }
    error_code = alloc_pages(RAM_PAGES);
    if (error_code != 0) {
        problem("not enough memory for the machine's 512 KB of RAM and its ROM; close other programs and start again");
        return 1;
    }
    error_code = find_and_load_roms();
    if (error_code != 0) return error_code;
    // A disk that cannot be read leaves its drive empty; the machine starts
    // all the same.
    for (size_t d = 0; d < settings.disks.size(); ++d) disk_insert_file(static_cast<int>(d), settings.disks[d]);
    sound_power_on();
    audio_open();
    install_handlers();
    joystick_open();
    printer_service = biosprint;
    machine_reset();
    z80_run();
    std::exit(0);
}
