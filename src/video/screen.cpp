#include "video/screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/display_loss.h"
#include "sam/memory.h"
#include "sam/shell.h"
#include "video/palette.h"

namespace orvane {

int32_t display_initialised = 0;
BITMAP* line_bitmap = nullptr;
BITMAP* screen_window = nullptr;
BITMAP* pc_screen = nullptr;
BITMAP* window_bitmap = nullptr;
int32_t window_scale = 1;

namespace {

constexpr int32_t MODE_4 = 3;  // screen_mode counts the modes from 0

// The PC screen of an enlarged window; made once and kept across resets.
BITMAP* scaled_pc_screen = nullptr;

bool fullscreen_wanted() {
    const char* fullscreen = std::getenv("ORVANE_FULLSCREEN");
    return fullscreen && std::strcmp(fullscreen, "1") == 0;
}

// Rows first..last of the PC screen onto the window, enlarged. Nothing to do
// when the PC screen is the window.
void show_rows(int x, int width, int first, int last) {
    if (!window_bitmap || first > last) return;
    const int s = window_scale;
    const int height = last - first + 1;
    stretch_blit(pc_screen, window_bitmap, x, first, width, height, x * s, first * s, width * s, height * s);
}

void destroy_screen_window() {
    if (screen_window) destroy_bitmap(screen_window);
    screen_window = nullptr;
}

// From the border on, the set-up is the same whatever the screen is.
void prepare_screen() {
    set_border(0);
    clear_to_color(pc_screen, BORDER_COLOUR);
    show_rows(0, PC_SCREEN_W, 0, PC_SCREEN_H - 1);
    screen_window = create_sub_bitmap(pc_screen, WINDOW_X, WINDOW_Y, DISPLAY_W, DISPLAY_H);
    clut_reset();
}

// Runs before Allegro's own exit routine, which is registered earlier and
// shuts the screen down without freeing what was built on it: a window on
// the screen itself would be left registered and lost.
void release_bitmaps() {
    destroy_screen_window();
    if (line_bitmap) destroy_bitmap(line_bitmap);
    line_bitmap = nullptr;
    if (scaled_pc_screen) destroy_bitmap(scaled_pc_screen);
    scaled_pc_screen = nullptr;
    pc_screen = nullptr;
    window_bitmap = nullptr;
}

void create_line_bitmap() {
    if (!line_bitmap) line_bitmap = create_bitmap(DISPLAY_W, 1);
    if (!line_bitmap) fatal_exit(1);
}

// One display line: 128 bytes into the 256 pixels of the line bitmap, each
// pixel a CLUT entry number, then onto the window. Mode 3 has four pixels
// per byte and the window has room for two: it shows the second and the
// fourth.
void draw_line(int y) {
    const MemoryPage* page = y < LINES_PER_PAGE ? screen_page_a : screen_page_b;
    const uint8_t* src = page->data + LINE_SIZE * (y & (LINES_PER_PAGE - 1));
    uint8_t* dst = line_bitmap->line[0];
    if (screen_mode == MODE_4) {
        for (int i = 0; i < LINE_SIZE; ++i) {
            dst[2 * i] = static_cast<uint8_t>(src[i] >> 4);
            dst[2 * i + 1] = static_cast<uint8_t>(src[i] & 0x0F);
        }
    } else {
        for (int i = 0; i < LINE_SIZE; ++i) {
            dst[2 * i] = static_cast<uint8_t>((src[i] >> 4) & 3);
            dst[2 * i + 1] = static_cast<uint8_t>(src[i] & 3);
        }
    }
    blit(line_bitmap, screen_window, 0, 0, 0, y, DISPLAY_W, 1);
}

uint8_t& dirty_flag(int y) {
    return y < LINES_PER_PAGE ? screen_page_a->dirty[y] : screen_page_b->dirty[y - LINES_PER_PAGE];
}

}  // namespace

int parse_window_scale(const char* text) {
    if (!text || !*text) return 0;
    int value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10 + (*p - '0');
        if (value > MAX_WINDOW_SCALE) return 0;
    }
    return value >= 1 ? value : 0;
}

int configured_window_scale() {
    static int scale = 0;
    if (scale) return scale;
    scale = DEFAULT_WINDOW_SCALE;
    const char* text = std::getenv("ORVANE_SCALE");
    if (text && *text) {
        const int parsed = parse_window_scale(text);
        if (parsed) {
            scale = parsed;
        } else {
            std::fprintf(stderr, "orvane: ORVANE_SCALE=\"%s\" is not a whole number from 1 to %d; using %d\n", text,
                         MAX_WINDOW_SCALE, DEFAULT_WINDOW_SCALE);
            std::fflush(stderr);
        }
    }
    return scale;
}

void display_init() {
    if (!display_initialised) {
        display_initialised = 1;
        // Without a display no system driver can start: the graphics mode is
        // just as unavailable as when the mode itself is refused.
        if (allegro_init() != 0) fatal_exit(3);
        std::atexit(release_bitmaps);
        watch_display_connection();
        set_window_title("Orvane");
    }
    set_color_depth(8);
    create_line_bitmap();

    // The window belongs to the screen that the new mode replaces.
    destroy_screen_window();
    const bool fullscreen = fullscreen_wanted();
    const int scale = fullscreen ? 1 : configured_window_scale();
    if (set_gfx_mode(fullscreen ? GFX_AUTODETECT : GFX_AUTODETECT_WINDOWED, PC_SCREEN_W * scale,
                     PC_SCREEN_H * scale, PC_SCREEN_W * scale, PC_SCREEN_H * scale) != 0)
        fatal_exit(3);

    window_scale = scale;
    if (scale == 1) {
        pc_screen = screen;
        window_bitmap = nullptr;
    } else {
        if (!scaled_pc_screen) scaled_pc_screen = create_bitmap(PC_SCREEN_W, PC_SCREEN_H);
        if (!scaled_pc_screen) fatal_exit(1);
        pc_screen = scaled_pc_screen;
        window_bitmap = screen;
    }
    prepare_screen();
}

void display_init_on(BITMAP* pc, BITMAP* window, int scale) {
    set_color_depth(8);
    create_line_bitmap();
    destroy_screen_window();
    pc_screen = pc;
    window_bitmap = window;
    window_scale = window ? scale : 1;
    prepare_screen();
}

void display_shutdown() {
    if (!display_initialised) return;
    destroy_screen_window();
    set_gfx_mode(GFX_TEXT, 80, 25, 0, 0);
    display_initialised = 0;
    pc_screen = nullptr;
    window_bitmap = nullptr;
    if (line_bitmap) destroy_bitmap(line_bitmap);
    line_bitmap = nullptr;
}

void screen_refresh() {
    // Off, or in modes 1 and 2, nothing is drawn and the flags wait.
    if (screen_off || screen_mode < 2 || !screen_window) return;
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

}  // namespace orvane
