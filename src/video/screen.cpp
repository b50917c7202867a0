#include "video/screen.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sam/memory.h"

namespace orvane {

BITMAP* line_bitmap = nullptr;
BITMAP* screen_window = nullptr;
BITMAP* pc_screen = nullptr;
BITMAP* window_bitmap = nullptr;
int32_t window_scale = 1;

namespace {

// Rows first..last of the PC screen onto the window, enlarged. Nothing to do
// when the PC screen is the window.
void show_rows(int x, int width, int first, int last) {
    if (!window_bitmap || first > last) return;
    const int s = window_scale;
    const int height = last - first + 1;
    stretch_blit(pc_screen, window_bitmap, x, first, width, height, x * s, first * s, width * s, height * s);
}

// One display line into the line bitmap, each pixel a CLUT entry number,
// then onto the window.
void draw_line(int y) {
    decode_line({screen_page_a->data, screen_page_b->data}, screen_mode, y, line_bitmap->line[0]);
    blit(line_bitmap, screen_window, 0, 0, 0, y, DISPLAY_W, 1);
}

uint8_t& dirty_flag(int y) {
    return y < LINES_PER_PAGE ? screen_page_a->dirty[y] : screen_page_b->dirty[y - LINES_PER_PAGE];
}

}  // namespace

bool display_init_on(BITMAP* pc, BITMAP* window, int scale) {
    display_release();
    set_color_depth(8);
    line_bitmap = create_bitmap(DISPLAY_W, 1);
    if (!line_bitmap) return false;
    pc_screen = pc;
    window_bitmap = window;
    window_scale = window ? scale : 1;
    set_border(0);
    clear_to_color(pc_screen, BORDER_COLOUR);
    show_rows(0, PC_SCREEN_W, 0, PC_SCREEN_H - 1);
    screen_window = create_sub_bitmap(pc_screen, WINDOW_X, WINDOW_Y, DISPLAY_W, DISPLAY_H);
    if (!screen_window) return false;
    clut_reset();
    return true;
}

bool display_init_offscreen() {
    static BITMAP* own = nullptr;
    if (!system_driver && install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) return false;
    set_color_depth(8);
    if (!own) own = create_bitmap(PC_SCREEN_W, PC_SCREEN_H);
    return own && display_init_on(own, nullptr, 1);
}

void display_release() {
    if (screen_window) destroy_bitmap(screen_window);
    screen_window = nullptr;
    if (line_bitmap) destroy_bitmap(line_bitmap);
    line_bitmap = nullptr;
    pc_screen = nullptr;
    window_bitmap = nullptr;
}

void screen_refresh() {
    // Off, or in modes 1 and 2, nothing is drawn and the flags wait.
    if (screen_off || screen_mode < MODE_3 || !screen_window) return;
    int first = DISPLAY_H, last = -1;
    if (redraw_all) {
        for (int y = 0; y < DISPLAY_H; ++y) draw_line(y);
        std::memset(screen_page_a->dirty, 0, LINES_PER_PAGE);
        std::memset(screen_page_b->dirty, 0, DISPLAY_H - LINES_PER_PAGE);
        redraw_all = 0;
        first = 0;
        last = DISPLAY_H - 1;
    } else {
        for (int y = 0; y < DISPLAY_H; ++y) {
            uint8_t& flag = dirty_flag(y);
            if (!flag) continue;
            flag = 0;
            draw_line(y);
            if (y < first) first = y;
            last = y;
        }
    }
    show_rows(WINDOW_X, DISPLAY_W, WINDOW_Y + first, WINDOW_Y + last);
}

void screen_repaint() {
    if (!pc_screen) return;
    if (!window_bitmap) {
        // The PC screen is the window itself: what was drawn over it is
        // gone and the machine's display is drawn again in full.
        clear_to_color(pc_screen, BORDER_COLOUR);
        redraw_all = 1;
        screen_refresh();
    }
    show_rows(0, PC_SCREEN_W, 0, PC_SCREEN_H - 1);
}

std::vector<uint8_t> pc_screen_rgb() {
    std::vector<uint8_t> rgb;
    if (!pc_screen) return rgb;
    PALETTE shown;
    get_palette(shown);
    rgb.reserve(static_cast<size_t>(PC_SCREEN_W) * PC_SCREEN_H * 3);
    for (int y = 0; y < PC_SCREEN_H; ++y)
        for (int x = 0; x < PC_SCREEN_W; ++x) {
            const RGB& c = shown[getpixel(pc_screen, x, y) & 0xFF];
            for (unsigned char channel : {c.r, c.g, c.b}) rgb.push_back(static_cast<uint8_t>(channel * 255 / 63));
        }
    return rgb;
}

}  // namespace orvane
