#include "host/display.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/display_loss.h"
#include "files/notice.h"
#include "video/screen.h"

namespace orvane {

int32_t display_initialised = 0;

namespace {

// The PC screen of an enlarged window; made once and kept across resets.
BITMAP* scaled_pc_screen = nullptr;

// Runs before Allegro's own exit routine, which is registered earlier and
// shuts the screen down without freeing what was built on it: a window on
// the screen itself would be left registered and lost.
void release_bitmaps() {
    display_release();
    if (scaled_pc_screen) destroy_bitmap(scaled_pc_screen);
    scaled_pc_screen = nullptr;
}

}  // namespace

std::string no_display_reason(const char* display, bool started, const char* allegro_said) {
    if (!display || !*display)
        return "no X display: the variable DISPLAY is not set; start the emulator from the desktop's terminal, or "
               "set DISPLAY to the X display to use (for example DISPLAY=:0)";
    if (!started)
        return std::string("cannot open the X display \"") + display +
               "\" named by the variable DISPLAY; is the X server running, and may you use it?";
    std::string text = "no graphics mode on the X display \"" + std::string(display) + "\"";
    if (allegro_said && *allegro_said) text += std::string(": ") + allegro_said;
    return text;
}

int display_init() {
    if (!display_initialised) {
        display_initialised = 1;
        // Without a display no system driver can start: the graphics mode is
        // just as unavailable as when the mode itself is refused.
        if (allegro_init() != 0) {
            problem(no_display_reason(std::getenv("DISPLAY"), false, nullptr));
            return 3;
        }
        std::atexit(release_bitmaps);
        watch_display_connection();
        set_window_title("Orvane");
    }
    // What the display built on the screen belongs to the screen that the
    // new mode replaces.
    display_release();
    set_color_depth(8);
    const bool fullscreen = settings.fullscreen;
    const int scale = fullscreen ? 1 : settings.scale;
    if (set_gfx_mode(fullscreen ? GFX_AUTODETECT : GFX_AUTODETECT_WINDOWED, PC_SCREEN_W * scale,
                     PC_SCREEN_H * scale, PC_SCREEN_W * scale, PC_SCREEN_H * scale) != 0) {
        problem(no_display_reason(std::getenv("DISPLAY"), true, allegro_error));
        return 3;
    }
    if (scale == 1) return display_init_on(screen, nullptr, 1) ? 0 : 1;
    if (!scaled_pc_screen) scaled_pc_screen = create_bitmap(PC_SCREEN_W, PC_SCREEN_H);
    if (!scaled_pc_screen) return 1;
    return display_init_on(scaled_pc_screen, screen, scale) ? 0 : 1;
}

void display_shutdown() {
    if (!display_initialised) return;
    display_release();
    set_gfx_mode(GFX_TEXT, 80, 25, 0, 0);
    display_initialised = 0;
}

}  // namespace orvane
