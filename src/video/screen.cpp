#include "video/screen.h"

#include <allegro.h>

#include <cstdlib>
#include <cstring>

#include "sam/shell.h"

namespace orvane {

int32_t display_initialised = 0;

namespace {

int graphics_driver() {
    const char* fullscreen = std::getenv("ORVANE_FULLSCREEN");
    return (fullscreen && std::strcmp(fullscreen, "1") == 0) ? GFX_AUTODETECT : GFX_AUTODETECT_WINDOWED;
}

}  // namespace

void display_init() {
    if (!display_initialised) {
        display_initialised = 1;
        // Without a display no system driver can start: the graphics mode is
        // just as unavailable as when the mode itself is refused.
        if (allegro_init() != 0) fatal_exit(3);
        set_window_title("Orvane");
    }
    set_color_depth(8);
    if (set_gfx_mode(graphics_driver(), 320, 200, 320, 200) != 0) fatal_exit(3);
}

void display_shutdown() {
    if (!display_initialised) return;
    set_gfx_mode(GFX_TEXT, 80, 25, 0, 0);
    display_initialised = 0;
}

void screen_refresh() {}

}  // namespace orvane
