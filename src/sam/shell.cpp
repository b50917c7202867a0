#include "sam/shell.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>

#include "host/console.h"
#include "host/disk_files.h"
#include "host/display.h"
#include "host/keycapture.h"
#include "host/session.h"
#include "sam/events.h"
#include "sam/keyboard.h"
#include "sam/memory.h"

namespace orvane {

int32_t error_code = 0;
int saved_argc = 0;
char** saved_argv = nullptr;
int32_t handlers_installed = 0;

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
    // Allegro's own exit hook runs before this one and has already left the
    // graphics mode; setting a mode once Allegro is gone crashes it.
    if (saved_argc > 1 && system_driver) display_shutdown();
    textattr(0x1E);
    cprintf(" Orvane v0.00\r\n");
    textattr(0x08);
    cprintf(" Problems and questions: the Orvane developers, through the project's issue tracker\r\n\n");
    textattr(0x07);
    free_pages();
    if (error_code != 0) std::printf("Error no.%i: %s", error_code, error_text(error_code));
    std::fflush(stdout);
}

void install_handlers() {
    if (handlers_installed) return;
    handlers_installed = 1;
#ifdef ALLEGRO_DOS
    i_love_bill = TRUE;
#endif
    // Frames come from the processor's clock; Allegro's timer is there for
    // its own use (the file chooser's dialog).
    ::install_timer();
    install_keyboard(key_event);
    install_quit_requests();
    std::atexit(remove_handlers);
}

void remove_handlers() {
    if (!handlers_installed) return;
    handlers_installed = 0;
    remove_quit_requests();
    ::remove_timer();
    remove_keyboard();
}

}  // namespace orvane
