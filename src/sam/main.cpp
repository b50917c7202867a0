#include <cstdlib>

#include "host/audio.h"
#include "sam/frame.h"
#include "sam/memory.h"
#include "sam/shell.h"
#include "sound/sound.h"
#include "video/screen.h"

int main(int argc, char** argv) {
    using namespace orvane;
    saved_argc = argc;
    saved_argv = argv;
    std::atexit(exit_handler);
    display_init();
    error_code = alloc_pages(RAM_PAGES);
    if (error_code != 0) return 1;
    error_code = load_roms(".");
    if (error_code != 0) return error_code;
    sound_power_on();
    audio_open();
    install_handlers();
    machine_reset();
    z80_run();
    std::exit(0);
}
