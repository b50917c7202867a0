#include "host/window_face.h"

#include <allegro.h>

#include <cstdlib>

#include "files/notice.h"
#include "host/audio.h"
#include "host/console.h"
#include "host/disk_chooser.h"
#include "host/display.h"
#include "host/joystick.h"
#include "host/keycapture.h"
#include "host/notice_overlay.h"
#include "host/pacing.h"
#include "host/screenshot.h"
#include "host/session.h"
#include "sam/events.h"
#include "sam/face.h"
#include "sam/frame.h"
#include "sam/keyboard.h"
#include "sam/shell.h"
#include "video/screen.h"

namespace orvane {

int32_t handlers_installed = 0;

namespace {

// Started with arguments, the program leaves the graphics mode itself at
// exit; without, Allegro's own exit hook does.
bool shutdown_at_exit = false;

void pace() {
    joystick_poll();
    speed_frame();
    pace_frame();
}

// The window stays across resets: a new one would not have the keyboard.
int reset_picture() {
    screen_reset();
    return 0;
}

// The requests that are the window's own (F5, F7 and Alt+Enter), taken
// before the machine takes the rest of the word.
void own_requests() {
    constexpr uint32_t OWN = REQUEST_SCREENSHOT | REQUEST_FULLSCREEN;
    const uint32_t requests = machine_requests.fetch_and(~OWN, std::memory_order_acq_rel) & OWN;
    if (requests & REQUEST_SCREENSHOT) save_screenshot();
    if (requests & REQUEST_FULLSCREEN) {
        if (const int error = display_toggle_fullscreen()) fatal_exit(error);
        // A key held across the switch may have its release go to the old
        // window; none is left held down for the machine.
        keyboard_clear();
    }
}

// The frame's rest drawn and its changed rows shown, the latest notice over
// them while it is fresh; then the requests that are the window's own (F5,
// F7 and Alt+Enter), taken before the machine takes the rest of the word.
void show_picture() {
    screen_frame_end();
    display_show();
    notice_overlay_frame(notice_clock());
    own_requests();
}

// A paused machine's frame: the picture stays, the speakers get silence,
// and the window's own keys, the joystick and F4 still work.
void paused_frame() {
    audio_idle();
    notice_overlay_frame(notice_clock());
    own_requests();
    joystick_poll();
    speed_frame();
    pace_paused_frame();
}

void close_window() {
    // Allegro's own exit hook runs before this one and has already left the
    // graphics mode; setting a mode once Allegro is gone crashes it.
    if (shutdown_at_exit && system_driver) display_shutdown();
    textattr(0x1E);
    cprintf(" Orvane v0.00\r\n");
    textattr(0x08);
    cprintf(" Problems and questions: the Orvane developers, through the project's issue tracker\r\n\n");
    textattr(0x07);
}

}  // namespace

void use_window_face() {
    face = Face{.reset_picture = reset_picture, .show_picture = show_picture, .take_sound = audio_frame,
                .choose_disk = choose_image_file, .pace_start = pacing_start, .pace_frame = pace,
                .close = close_window, .pause = audio_pause, .paused_frame = paused_frame};
}

void install_handlers() {
    if (handlers_installed) return;
    handlers_installed = 1;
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

int window_main(const CommandLine& line) {
    use_window_face();
    shutdown_at_exit = line.any_argument;
    if (const int error = display_init()) {
        // The X display's own failures have said what they are.
        if (error == 1) problem("not enough memory for the window's picture; close other programs and start again");
        fatal_exit(error);
    }
    if (const int error = machine_power_on(line, nullptr)) {
        error_code = error;
        return error;
    }
    audio_open();
    install_handlers();
    joystick_open();
    machine_reset();
    z80_run();
    return 0;
}

}  // namespace orvane
