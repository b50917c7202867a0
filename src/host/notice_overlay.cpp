#include "host/notice_overlay.h"

#include <allegro.h>

#include <ctime>
#include <string>

#include "files/notice.h"
#include "host/display.h"

namespace orvane {

namespace {

// Host palette entries of the bar in an 8-bit mode, above the machine's 0-16
// and below the disk chooser's 253-255.
constexpr int BAR_TEXT = 251, BAR_BACK = 252;
constexpr int BAR_HEIGHT = 12;

int bar_colour(int entry, int r, int g, int b) {
    if (bitmap_color_depth(screen) != 8) return makecol(r, g, b);
    RGB c{static_cast<unsigned char>(r / 4), static_cast<unsigned char>(g / 4), static_cast<unsigned char>(b / 4), 0};
    set_color(entry, &c);
    return entry;
}

int text_colour = 0, back_colour = 0;

}  // namespace

double notice_clock() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

void notice_overlay_frame(double now) {
    if (!screen || !font) return;
    bool changed = false;
    const std::string& text = notice_showing(now, changed);
    if (changed) {
        // What the last notice covered, from the picture; in an 8-bit mode
        // the bar's colours are set once a notice, not once a frame, since
        // each palette change costs a repaint of the whole window.
        display_repaint();
        if (!text.empty()) {
            text_colour = bar_colour(BAR_TEXT, 255, 255, 255);
            back_colour = bar_colour(BAR_BACK, 24, 24, 24);
        }
    }
    if (text.empty()) return;
    // Drawn each frame: the rows of the picture that changed under it have
    // just been copied over it.
    const int top = SCREEN_H - BAR_HEIGHT;
    const size_t fits = static_cast<size_t>((SCREEN_W - 8) / 8);
    const std::string shown = text.size() <= fits ? text : text.substr(0, fits - 3) + "...";
    rectfill(screen, 0, top, SCREEN_W - 1, SCREEN_H - 1, back_colour);
    textout_ex(screen, font, shown.c_str(), 4, top + (BAR_HEIGHT - 8) / 2, text_colour, -1);
}

}  // namespace orvane
