#include "video/screen.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "sam/memory.h"

namespace orvane {

uint32_t picture[PC_SCREEN_H][PICTURE_W];
uint8_t row_changed[PC_SCREEN_H];
uint32_t frame_count = 0;

namespace {

enum Part : uint8_t { LEFT_BORDER, DISPLAY, RIGHT_BORDER, PARTS };

constexpr int PART_X[PARTS + 1] = {0, PICTURE_DISPLAY_X, PICTURE_DISPLAY_X + LINE_PIXELS, PICTURE_W};
// Where each part of a display line begins, from the start of its display
// part.
constexpr int PART_START[PARTS] = {-SHOWN_BORDER_TSTATES, 0, static_cast<int>(DISPLAY_TSTATES)};

bool is_display_row(int row) { return row >= WINDOW_Y && row < WINDOW_Y + DISPLAY_H; }

// The parts of every row in the order the beam begins them within a frame.
struct Step {
    uint32_t start;
    int16_t row;
    Part part;
};
constexpr int STEPS = PC_SCREEN_H * PARTS;

// The rows lie within the frame (its start is in the vertical blanking,
// above the first row shown), so their order in the frame is their order
// on the screen.
constexpr int64_t step_start(int row, int part) { return display_starts(row - WINDOW_Y) + PART_START[part]; }
static_assert(step_start(0, LEFT_BORDER) >= 0);
static_assert(step_start(PC_SCREEN_H - 1, RIGHT_BORDER) + SHOWN_BORDER_TSTATES <= static_cast<int64_t>(T_STATES_PER_FRAME));

std::array<Step, STEPS> make_steps() {
    std::array<Step, STEPS> steps{};
    int n = 0;
    for (int row = 0; row < PC_SCREEN_H; ++row)
        for (int p = 0; p < PARTS; ++p)
            steps[n++] = {static_cast<uint32_t>(step_start(row, p)), static_cast<int16_t>(row), static_cast<Part>(p)};
    return steps;
}

const std::array<Step, STEPS> steps = make_steps();
int next_step = 0;

// What a display part was last drawn with besides its colours. The flash
// phase counts only for a line that has flashing cells; with the screen off
// nothing of the rest shows.
struct DisplayKey {
    uint8_t vmpr;
    uint8_t off;
    uint8_t flash;
    uint8_t drawn;
    bool operator==(const DisplayKey&) const = default;
};

constexpr uint16_t NOT_DRAWN = 0xFFFF;

struct RowState {
    uint16_t border[PARTS];  // the colour of each border part, or NOT_DRAWN
    DisplayKey display;
    // The CLUT entries the display part shows and their colours then: a
    // write to another entry leaves the part as it is.
    uint16_t used;
    uint8_t colours[16];
    uint64_t drawn_at;  // the stamp clock when the display part was drawn
};
RowState rows[PC_SCREEN_H];

// Which memory changed since a line was drawn. The pages' line flags are
// taken into stamps per 128-byte block, so that a block shared by several
// display lines (modes 1 and 2) stays new for each of them until each is
// drawn, whatever the mode when it is drawn.
uint64_t block_stamp[PAGE_COUNT][LINES_PER_PAGE];
uint64_t stamp_clock = 0;

// The blocks that hold a mode's display lines, per page of the two.
struct Blocks {
    bool used[2][LINES_PER_PAGE];
};
std::array<Blocks, 4> make_blocks() {
    std::array<Blocks, 4> blocks{};
    for (int mode = MODE_1; mode <= MODE_4; ++mode)
        for (int y = 0; y < DISPLAY_H; ++y) {
            const LineSource s = line_source(mode, y);
            blocks[mode].used[s.page][s.pixels / LINE_SIZE] = true;
            if (s.attributes >= 0) blocks[mode].used[s.page][s.attributes / LINE_SIZE] = true;
        }
    return blocks;
}
const std::array<Blocks, 4> mode_blocks = make_blocks();

int page_number(const MemoryPage* page) {
    for (int i = 0; i < PAGE_COUNT; ++i)
        if (page_table[i] == page) return i;
    return PAGE_BLANK;
}

// The state of the moment for the display parts, worked out once for each
// call that draws one.
struct Now {
    bool ready = false;
    DisplayKey key{};
    MemoryPage* pages[2]{};
    int numbers[2]{};
    uint32_t colours[16]{};
    bool flash_swapped = false;
};

void take_line_flags(Now& now) {
    ++stamp_clock;
    const Blocks& blocks = mode_blocks[screen_mode];
    for (int p = 0; p < 2; ++p) {
        uint8_t* flags = now.pages[p]->dirty;
        for (int b = 0; b < LINES_PER_PAGE; ++b)
            if (blocks.used[p][b] && flags[b]) {
                flags[b] = 0;
                block_stamp[now.numbers[p]][b] = stamp_clock;
            }
    }
}

void prepare(Now& now) {
    now.ready = true;
    // A page that is not fitted shows what the bus reads there.
    now.pages[0] = screen_page_a ? screen_page_a : page_table[PAGE_BLANK];
    now.pages[1] = screen_page_b ? screen_page_b : page_table[PAGE_BLANK];
    for (int p = 0; p < 2; ++p) now.numbers[p] = page_number(now.pages[p]);
    now.key.drawn = 1;
    now.key.off = static_cast<uint8_t>(screen_off ? 1 : 0);
    if (!screen_off) now.key.vmpr = static_cast<uint8_t>(vmpr);
    for (int e = 0; e < 16; ++e) now.colours[e] = sam_rgb(clut[e]);
    now.flash_swapped = (frame_count / FLASH_FRAMES) & 1;
    take_line_flags(now);
}

bool line_has_flash(const Now& now, int y) {
    if (screen_mode != MODE_1 && screen_mode != MODE_2) return false;
    const LineSource s = line_source(screen_mode, y);
    const uint8_t* attributes = now.pages[s.page]->data + s.attributes;
    for (int c = 0; c < DISPLAY_W / 8; ++c)
        if (attributes[c] & ATTR_FLASH) return true;
    return false;
}

bool line_written(const Now& now, int y, uint64_t since) {
    const LineSource s = line_source(screen_mode, y);
    const uint64_t* stamps = block_stamp[now.numbers[s.page]];
    if (stamps[s.pixels / LINE_SIZE] > since) return true;
    return s.attributes >= 0 && stamps[s.attributes / LINE_SIZE] > since;
}

bool same_colours(const RowState& state) {
    for (int e = 0; e < 16; ++e)
        if ((state.used >> e & 1) && state.colours[e] != clut[e]) return false;
    return true;
}

void draw_display(Now& now, int row) {
    if (!now.ready) prepare(now);
    RowState& state = rows[row];
    const int y = row - WINDOW_Y;
    DisplayKey key = now.key;
    if (!screen_off && line_has_flash(now, y)) key.flash = static_cast<uint8_t>(now.flash_swapped ? 2 : 1);
    if (key == state.display && same_colours(state) && (screen_off || !line_written(now, y, state.drawn_at))) return;
    state.display = key;
    state.drawn_at = stamp_clock;
    std::memcpy(state.colours, clut, sizeof clut);
    uint32_t* out = picture[row] + PICTURE_DISPLAY_X;
    if (screen_off) {
        std::fill(out, out + LINE_PIXELS, 0u);
        state.used = 0;
    } else {
        uint8_t entries[LINE_PIXELS];
        decode_line({now.pages[0]->data, now.pages[1]->data}, screen_mode, y, now.flash_swapped, entries);
        uint32_t used = 0;
        for (int x = 0; x < LINE_PIXELS; ++x) {
            out[x] = now.colours[entries[x]];
            used |= 1u << entries[x];
        }
        state.used = static_cast<uint16_t>(used);
    }
    row_changed[row] = 1;
}

void draw_border(int row, Part part) {
    const uint8_t colour = static_cast<uint8_t>(clut[border_index] & 0x7F);
    uint16_t& drawn = rows[row].border[part];
    if (drawn == colour) return;
    drawn = colour;
    std::fill(picture[row] + PART_X[part], picture[row] + PART_X[part + 1], sam_rgb(colour));
    row_changed[row] = 1;
}

}  // namespace

void screen_reset() {
    std::memset(clut, 0, sizeof clut);
    border_index = 0;
    for (auto& row : picture) std::fill(std::begin(row), std::end(row), sam_rgb(0));
    for (RowState& state : rows) {
        std::fill(std::begin(state.border), std::end(state.border), NOT_DRAWN);
        state.display = {};
        state.used = 0;
        state.drawn_at = 0;
    }
    std::memset(row_changed, 1, sizeof row_changed);
}

void screen_draw_to(uint32_t frame_tstate) {
    Now now;
    while (next_step < STEPS && steps[next_step].start < frame_tstate) {
        const Step& s = steps[next_step++];
        if (s.part == DISPLAY && is_display_row(s.row))
            draw_display(now, s.row);
        else
            draw_border(s.row, s.part);
    }
}

void screen_frame_end() {
    screen_draw_to(static_cast<uint32_t>(T_STATES_PER_FRAME));
    next_step = 0;
    ++frame_count;
}

std::vector<uint8_t> picture_rgb(int scale) {
    const int width = PC_SCREEN_W * scale;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * PC_SCREEN_H * scale * 3);
    std::vector<uint32_t> line(static_cast<size_t>(width));
    uint8_t* out = rgb.data();
    for (int row = 0; row < PC_SCREEN_H; ++row) {
        window_row(picture[row], scale, line.data());
        for (int copy = 0; copy < scale; ++copy)
            for (uint32_t pixel : line) {
                *out++ = red_of(pixel);
                *out++ = green_of(pixel);
                *out++ = blue_of(pixel);
            }
    }
    return rgb;
}

}  // namespace orvane
