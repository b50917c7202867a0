/*
 * Shows the machine's picture on the host's screen through Allegro, enlarged by a whole factor.
 * set_mode picks the graphics mode and creates the bitmap `shown`; display_show enlarges the rows
 * flagged in row_changed into it and copies them on to the screen. display_init has to come first,
 * and while `shown` is null the drawing functions return at once. A change of mode replaces
 * `shown` with a bitmap not yet drawn, so display_repaint must follow it.
 */
#include "host/display.h"

#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/notice.h"
#include "host/display_loss.h"
#include "host/window_focus.h"
#include "video/screen.h"

namespace orvane {

int32_t display_initialised = 0;
int32_t display_scale = 1;
int32_t display_fullscreen = 0;

namespace {

constexpr const char* TITLE = "Orvane";

// The picture at the scale it is shown at, rows written as they change and
// copied to the screen from here.
BITMAP* shown = nullptr;
// Where the picture sits on the screen: at (0, 0) in a window, centred on
// black on the whole screen.
int shown_x = 0, shown_y = 0;
// Whether `shown` takes the picture's 0x00RRGGBB pixels as they are.
bool same_pixels = false;

// Runs before Allegro's own exit routine, which is registered earlier.
void release_bitmaps() {
    if (shown) destroy_bitmap(shown);
    shown = nullptr;
}

// True colour: 32 bits where the host has it, Allegro converting for the X
// visual otherwise.
bool set_mode(bool fullscreen) {
    // The old bitmap has the old mode's size and depth. Releasing it first also means that a
    // failure below leaves `shown` null, which the drawing functions test.
    release_bitmaps();
    int width, height, scale;
    if (fullscreen) {
        if (get_desktop_resolution(&width, &height) != 0) return false;
        scale = fullscreen_scale(width, height);
    } else {
        scale = settings.scale;
        width = PC_SCREEN_W * scale;
        height = PC_SCREEN_H * scale;
    }
    const int card = fullscreen ? GFX_AUTODETECT_FULLSCREEN : GFX_AUTODETECT_WINDOWED;
    bool set = false;
    // The depth has to be chosen before the mode is set, and create_bitmap below uses it too. The
    // first depth the host accepts is kept.
    for (int depth : {32, 24, 16}) {
        set_color_depth(depth);
        if ((set = set_gfx_mode(card, width, height, 0, 0) == 0)) break;
    }
    if (!set) return false;
    shown = create_bitmap(PC_SCREEN_W * scale, PC_SCREEN_H * scale);
    if (!shown) return false;
    // Three different bytes show the order of the channels: a host with red and blue swapped would
    // give 0x563412, and its pixels must then be converted one by one.
    same_pixels = bitmap_color_depth(shown) == 32 && makecol32(0x12, 0x34, 0x56) == 0x123456;
    display_scale = scale;
    display_fullscreen = fullscreen ? 1 : 0;
    // Half of what is left over goes on each side: a 1600 wide picture on a 1920 wide screen
    // starts at 160. In a window nothing is left over and both are 0.
    shown_x = (SCREEN_W - shown->w) / 2;
    shown_y = (SCREEN_H - shown->h) / 2;
    clear_to_color(screen, makecol(0, 0, 0));
    claim_window(TITLE);
    return true;
}

// Fills the `s` bitmap rows that one picture row covers: at scale 3, row 10 becomes rows 30 to 32.
// Only the first is computed; the others are copies of it.
void put_row(int row) {
    const int s = display_scale;
    if (same_pixels) {
        window_row(picture[row], s, reinterpret_cast<uint32_t*>(shown->line[row * s]));
    } else {
        static std::vector<uint32_t> line;
        line.resize(static_cast<size_t>(shown->w));
        window_row(picture[row], s, line.data());
        for (int x = 0; x < shown->w; ++x)
            putpixel(shown, x, row * s, makecol(red_of(line[x]), green_of(line[x]), blue_of(line[x])));
    }
    // Rounded up to whole bytes, so that a depth of 15 bits counts as 2 bytes and not 1.
    const size_t bytes = static_cast<size_t>(shown->w) * static_cast<size_t>((bitmap_color_depth(shown) + 7) / 8);
    for (int copy = 1; copy < s; ++copy) std::memcpy(shown->line[row * s + copy], shown->line[row * s], bytes);
}

// Both ends are picture rows and inclusive: rows 10 to 12 at scale 2 copy 6 screen rows, from 20
// on.
void show_rows(int first, int last) {
    const int s = display_scale;
    blit(shown, screen, 0, first * s, shown_x, shown_y + first * s, shown->w, (last - first + 1) * s);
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

// The tighter direction decides: if the width allows 4 and the height 3, the scale is 3. A screen
// smaller than the picture divides to 0, which is raised to 1.
int fullscreen_scale(int width, int height) { return std::max(1, std::min(width / PC_SCREEN_W, height / PC_SCREEN_H)); }

int display_init() {
    if (display_initialised) return 0;
    // Without a display no system driver can start: the graphics mode is
    // just as unavailable as when the mode itself is refused.
    if (allegro_init() != 0) {
        problem(no_display_reason(std::getenv("DISPLAY"), false, nullptr));
        return 3;
    }
    display_initialised = 1;
    std::atexit(release_bitmaps);
    watch_display_connection();
    set_window_title(TITLE);
    if (!set_mode(settings.fullscreen)) {
        // When `screen` exists the mode was set and only the bitmap could not be created, which is
        // the error for memory.
        if (screen) return 1;
        problem(no_display_reason(std::getenv("DISPLAY"), true, allegro_error));
        return 3;
    }
    display_repaint();
    return 0;
}

void display_shutdown() {
    if (!display_initialised) return;
    release_bitmaps();
    set_gfx_mode(GFX_TEXT, 80, 25, 0, 0);
    display_initialised = 0;
}

void display_show() {
    if (!shown) return;
    int first = -1;
    // Neighbouring changed rows go to the screen in one copy: with rows 5 to 7 changed, row 8 ends
    // the run and shows all three. The loop goes one past the last row so that a run reaching the
    // bottom is shown as well; the bound is tested first to keep row_changed from being read
    // there.
    for (int row = 0; row <= PC_SCREEN_H; ++row) {
        if (row < PC_SCREEN_H && row_changed[row]) {
            row_changed[row] = 0;
            put_row(row);
            if (first < 0) first = row;
        } else if (first >= 0) {
            show_rows(first, row - 1);
            first = -1;
        }
    }
}

void display_repaint() {
    if (!shown) return;
    clear_to_color(screen, makecol(0, 0, 0));
    // With each row flagged, display_show rebuilds the whole of `shown`, as a newly created bitmap
    // needs.
    std::memset(row_changed, 1, sizeof row_changed);
    display_show();
}

int display_toggle_fullscreen() {
    if (!shown) return 0;
    const bool to_fullscreen = !display_fullscreen;
    if (!set_mode(to_fullscreen)) {
        // Reported before the next set_mode, which may overwrite allegro_error.
        problem(std::string("cannot switch to ") + (to_fullscreen ? "the whole screen" : "a window") + ": " +
                allegro_error);
        // The failed attempt has already released the bitmap, so the old mode must be set anew
        // rather than just kept.
        if (!set_mode(!to_fullscreen)) return screen ? 1 : 3;
    }
    display_repaint();
    return 0;
}

}  // namespace orvane
