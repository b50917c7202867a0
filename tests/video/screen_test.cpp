// The picture as the beam draws it: each part of a row with the state in
// force when the beam begins it, and only the parts that would come out
// differently from the last frame drawn again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "sam/memory.h"
#include "test_support.h"
#include "video/palette.h"
#include "video/screen.h"

namespace orvane::test {
namespace {

constexpr uint8_t VMPR_MODE4_PAGE2 = 0x62;
constexpr uint8_t VMPR_MODE3_PAGE2 = 0x42;
constexpr uint8_t VMPR_MODE1_PAGE4 = 0x04;
constexpr uint8_t VMPR_MODE2_PAGE4 = 0x24;

// Sixteen colours that all differ on the host.
constexpr uint8_t COLOURS[16] = {0x00, 0x11, 0x22, 0x7F, 0x33, 0x44, 0x55, 0x66,
                                 0x08, 0x70, 0x10, 0x20, 0x40, 0x2E, 0x4C, 0x19};
uint32_t entry_colour(int entry) { return sam_rgb(COLOURS[entry]); }

int row_of(int line) { return WINDOW_Y + line; }

// A pixel of the PC screen as the window shows it at scale 1, and a pixel of
// display line y at the line's own pitch (mode 3's pixels).
uint32_t pc_pixel(int x, int y) { return picture[y][2 * x + 1]; }
uint32_t line_pixel(int x, int y) { return picture[row_of(y)][PICTURE_DISPLAY_X + x]; }
// A mode 4 pixel: both of its halves.
uint32_t mode4_pixel(int x, int y) {
    EXPECT_EQ(line_pixel(2 * x, y), line_pixel(2 * x + 1, y)) << "pixel " << x << " of line " << y;
    return line_pixel(2 * x, y);
}

// The T-state of the frame at which the beam is t T-states past the start of
// display line `line`'s pixels.
uint32_t beam(int line, int t) { return static_cast<uint32_t>(display_starts(line) + t); }

// The address of byte i of display line y when the screen is pages 2 and 3
// in mode 3 or 4, which the fixture maps at 0x8000; and of byte i of page 4,
// mapped at 0x8000 once the fixture shows it.
uint16_t line_address(int y, int i) { return static_cast<uint16_t>(0x8000 + 128 * y + i); }

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_machine();
        for (int p = 0; p < RAM_PAGES; ++p) std::memset(page_table[p], 0, sizeof(MemoryPage));
        set_screen_off(0);
        screen_reset();
        for (int e = 0; e < 16; ++e) set_clut_entry(e, COLOURS[e]);
        set_border(0);
        set_vmpr(VMPR_MODE4_PAGE2);
        screen_frame_end();
        drawn_rows();
    }
    void TearDown() override {
        set_screen_off(0);
        release_machine();
    }
    // The rows drawn since the last call, as PC screen rows.
    static std::string drawn_rows() {
        std::string rows;
        for (int r = 0; r < PC_SCREEN_H; ++r)
            if (row_changed[r]) {
                rows += std::to_string(r) + " ";
                row_changed[r] = 0;
            }
        return rows;
    }
    static std::string rows_of(std::initializer_list<int> lines) {
        std::string rows;
        for (int line : lines) rows += std::to_string(row_of(line)) + " ";
        return rows;
    }
    // Page 4 in section C, where line_address reaches it.
    static void page_in_four() { set_hmpr(4); }
};

TEST_F(ScreenTest, ResetShowsTheBorderColourEverywhereAndClearsTheClut) {
    set_border(5);
    screen_reset();
    for (int e = 0; e < 16; ++e) EXPECT_EQ(clut[e], 0) << "entry " << e;
    EXPECT_EQ(border_index, 0);
    int not_black = 0;
    for (const auto& row : picture)
        for (uint32_t pixel : row) not_black += pixel != sam_rgb(0);
    EXPECT_EQ(not_black, 0);
    std::string all;
    for (int r = 0; r < PC_SCREEN_H; ++r) all += std::to_string(r) + " ";
    EXPECT_EQ(drawn_rows(), all) << "the whole picture is new for the window";
    // The beam's next pass draws every part again.
    screen_frame_end();
    EXPECT_EQ(drawn_rows(), all);
}

TEST_F(ScreenTest, OneByteWrittenInModeFourRedrawsExactlyItsLine) {
    mem_write(line_address(10, 5), 0xAB);
    mem_write(line_address(150, 127), 0x3C);  // in the second page
    screen_frame_end();
    EXPECT_EQ(drawn_rows(), rows_of({10, 150}));
    EXPECT_EQ(mode4_pixel(10, 10), entry_colour(0x0A));
    EXPECT_EQ(mode4_pixel(11, 10), entry_colour(0x0B));
    EXPECT_EQ(mode4_pixel(254, 150), entry_colour(0x03));
    EXPECT_EQ(mode4_pixel(255, 150), entry_colour(0x0C));
    EXPECT_EQ(page_table[2]->dirty[10], 0);
    EXPECT_EQ(page_table[3]->dirty[150 - 128], 0);
    // Nothing left to draw at the next frame.
    screen_frame_end();
    EXPECT_EQ(drawn_rows(), "");
    // The display sits at (32, 4) of the PC screen, the border around it.
    set_border(7);
    screen_frame_end();
    EXPECT_EQ(pc_pixel(31, 4), entry_colour(7));
    EXPECT_EQ(pc_pixel(32, 3), entry_colour(7));
    EXPECT_EQ(pc_pixel(288, 195), entry_colour(7));
    EXPECT_EQ(pc_pixel(287, 195), entry_colour(0));
    EXPECT_EQ(pc_pixel(32 + 11, 4 + 10), entry_colour(0x0B));
}

TEST_F(ScreenTest, VmprChangeRedrawsEveryLine) {
    for (int p : {4, 5}) std::memset(page_table[p]->data, 0x77, PAGE_SIZE);  // no flags set
    set_vmpr(0x65);  // mode 4, page 5: the even page 4 and then 5
    EXPECT_EQ(screen_page_a, page_table[4]);
    screen_frame_end();
    std::string every_line;
    for (int y = 0; y < DISPLAY_H; ++y) every_line += std::to_string(row_of(y)) + " ";
    EXPECT_EQ(drawn_rows(), every_line);
    for (int y = 0; y < DISPLAY_H; ++y) ASSERT_EQ(mode4_pixel(y, y), entry_colour(7)) << "line " << y;
    screen_frame_end();
    EXPECT_EQ(drawn_rows(), "");
}

// Only the flags of the blocks the display is made of are taken.
TEST_F(ScreenTest, DrawingTakesTheLineFlagsOfTheDisplayAlone) {
    mem_write(line_address(3, 0), 0x11);
    mem_write(line_address(191, 0), 0x11);
    page_table[3]->dirty[100] = 1;  // past line 191: not a display line
    screen_frame_end();
    EXPECT_EQ(page_table[2]->dirty[3], 0);
    EXPECT_EQ(page_table[3]->dirty[63], 0);
    EXPECT_EQ(page_table[3]->dirty[100], 1);
    EXPECT_EQ(drawn_rows(), rows_of({3, 191}));
}

// Off, the display is black and the border keeps its colour; lines written
// meanwhile are drawn once it is on again.
TEST_F(ScreenTest, ScreenOffBlanksTheDisplayAndKeepsTheBorder) {
    for (int y = 0; y < DISPLAY_H; ++y) mem_write(line_address(y, 0), 0x99);
    set_border(9);
    screen_frame_end();
    drawn_rows();
    set_screen_off(1);
    screen_frame_end();
    EXPECT_NE(drawn_rows(), "");
    for (int y = 0; y < PC_SCREEN_H; ++y)
        for (int x = 0; x < PC_SCREEN_W; ++x) {
            const bool in_display = x >= WINDOW_X && x < WINDOW_X + DISPLAY_W && y >= WINDOW_Y && y < WINDOW_Y + DISPLAY_H;
            ASSERT_EQ(pc_pixel(x, y), in_display ? 0u : entry_colour(9)) << x << "," << y;
        }
    // A CLUT write while off changes nothing that shows.
    set_clut_entry(1, 0x7F);
    mem_write(line_address(20, 1), 0x11);
    screen_frame_end();
    EXPECT_EQ(drawn_rows(), "");
    set_screen_off(0);
    screen_frame_end();
    EXPECT_EQ(mode4_pixel(0, 20), entry_colour(9));
    EXPECT_EQ(mode4_pixel(2, 20), sam_rgb(0x7F));
    EXPECT_EQ(page_table[2]->dirty[20], 0);
}

TEST_F(ScreenTest, QuickLoadedDataSetsNoFlags) {
    TempDir dir;
    const std::string path = dir.file("samfile");
    std::string bytes(PAGE_SIZE, '\x44');
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(load_into_pages(f, 2, 0, -1), 0);
    std::fclose(f);
    screen_frame_end();
    EXPECT_EQ(drawn_rows(), "") << "loaded lines are not drawn by themselves";
    mem_write(line_address(7, 0), 0x44);
    screen_frame_end();
    EXPECT_EQ(drawn_rows(), rows_of({7}));
    set_vmpr(0x64);
    set_vmpr(VMPR_MODE4_PAGE2);
    screen_frame_end();
    EXPECT_EQ(drawn_rows(), "") << "the same screen as in the last frame";
    set_vmpr(0x64);
    screen_frame_end();
    set_vmpr(VMPR_MODE4_PAGE2);
    screen_frame_end();
    EXPECT_EQ(mode4_pixel(100, 100), entry_colour(4));
}

struct PixelCase {
    uint8_t vmpr;
    uint8_t byte;
    int pixels[4];  // the CLUT entries of line pixels 256-259
};

void PrintTo(const PixelCase& c, std::ostream* os) {
    *os << "VMPR " << std::hex << int(c.vmpr) << " byte " << int(c.byte);
}

class BytePixels : public ScreenTest, public ::testing::WithParamInterface<PixelCase> {};

// Mode 4 has two 4-bit pixels per byte; mode 3 four 2-bit pixels, all four
// in the picture.
TEST_P(BytePixels, ShowInTheirClutColours) {
    const PixelCase& c = GetParam();
    set_vmpr(c.vmpr);
    mem_write(line_address(33, 64), c.byte);
    screen_frame_end();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(line_pixel(256 + i, 33), entry_colour(c.pixels[i])) << "pixel " << 256 + i;
    EXPECT_EQ(line_pixel(255, 33), entry_colour(0));
    EXPECT_EQ(line_pixel(260, 33), entry_colour(0));
}

INSTANTIATE_TEST_SUITE_P(Modes, BytePixels,
                         ::testing::Values(PixelCase{VMPR_MODE4_PAGE2, 0x1B, {1, 1, 11, 11}},
                                           PixelCase{VMPR_MODE4_PAGE2, 0xF0, {15, 15, 0, 0}},
                                           PixelCase{VMPR_MODE3_PAGE2, 0x1B, {0, 1, 2, 3}},
                                           PixelCase{VMPR_MODE3_PAGE2, 0xE4, {3, 2, 1, 0}},
                                           PixelCase{VMPR_MODE3_PAGE2, 0x33, {0, 3, 0, 3}}));

// A CLUT write costs nothing until a line shows its entry; a line that shows
// it is drawn in the new colour. The same colours written again every frame
// (as the machine's ROM does) draw nothing.
TEST_F(ScreenTest, ClutWriteRedrawsTheLinesThatShowTheEntry) {
    mem_write(line_address(20, 3), 0x09);
    screen_frame_end();
    EXPECT_EQ(drawn_rows(), rows_of({20}));
    set_clut_entry(12, 0x5A);
    screen_frame_end();
    EXPECT_EQ(drawn_rows(), "");
    set_clut_entry(9, 0x5A);
    screen_frame_end();
    EXPECT_EQ(drawn_rows(), rows_of({20}));
    EXPECT_EQ(mode4_pixel(7, 20), sam_rgb(0x5A));
    for (int f = 0; f < 3; ++f) {
        for (int e = 0; e < 16; ++e) set_clut_entry(e, clut[e]);
        screen_frame_end();
        EXPECT_EQ(drawn_rows(), "");
    }
}

// What changes where the beam is, and where the change first shows: the
// part of a row (left border, display, right border) that the beam begins
// at or after the change.
enum Part { LEFT, DISPLAY, RIGHT };

struct BeamCase {
    const char* name;
    bool border;  // the border's entry changes; otherwise entry 0's colour
    int line, t;  // where the beam is: t T-states past the start of that line's pixels
    int first_line;
    Part first_part;  // where the new colour starts
};

void PrintTo(const BeamCase& c, std::ostream* os) { *os << c.name; }

class BeamChange : public ScreenTest, public ::testing::WithParamInterface<BeamCase> {};

TEST_P(BeamChange, ShowsFromThePartTheBeamBeginsAfterIt) {
    const BeamCase& c = GetParam();
    // The whole display in entry 0 and the border in entry 0 too: a change of
    // entry 0's colour shows in every part, a change of the border's entry in
    // the border alone.
    screen_draw_to(beam(c.line, c.t));
    const uint32_t before = entry_colour(0), after = c.border ? entry_colour(6) : sam_rgb(0x5A);
    if (c.border)
        set_border(6);
    else
        set_clut_entry(0, 0x5A);
    screen_frame_end();
    const int parts_x[4] = {0, WINDOW_X, WINDOW_X + DISPLAY_W, PC_SCREEN_W};
    for (int row = 0; row < PC_SCREEN_H; ++row) {
        const int line = row - WINDOW_Y;
        for (int part = LEFT; part <= RIGHT; ++part) {
            const bool is_border = part != DISPLAY || line < 0 || line >= DISPLAY_H;
            const bool changed = (line > c.first_line || (line == c.first_line && part >= c.first_part)) &&
                                 (is_border || !c.border);
            for (int x = parts_x[part]; x < parts_x[part + 1]; ++x)
                ASSERT_EQ(pc_pixel(x, row), changed ? after : before)
                    << "PC pixel " << x << "," << row << " (line " << line << ", part " << part << ")";
        }
    }
    // The next frame shows the new colour everywhere it reaches; then a
    // frame draws nothing.
    drawn_rows();
    screen_frame_end();
    for (int row = 0; row < PC_SCREEN_H; ++row) {
        const bool border_only = row < WINDOW_Y || row >= WINDOW_Y + DISPLAY_H;
        ASSERT_EQ(pc_pixel(0, row), after) << "row " << row;
        ASSERT_EQ(pc_pixel(160, row), c.border && !border_only ? before : after) << "row " << row;
    }
    drawn_rows();
    screen_frame_end();
    EXPECT_EQ(drawn_rows(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BeamChange,
    ::testing::Values(
        BeamCase{"clut_before_the_first_part", false, -4, -SHOWN_BORDER_TSTATES, -4, LEFT},
        BeamCase{"clut_in_the_hidden_part_before_a_line", false, 100, -SHOWN_BORDER_TSTATES - 20, 100, LEFT},
        BeamCase{"clut_as_the_left_border_begins", false, 100, -SHOWN_BORDER_TSTATES, 100, LEFT},
        BeamCase{"clut_in_the_left_border", false, 100, -SHOWN_BORDER_TSTATES + 1, 100, DISPLAY},
        BeamCase{"clut_as_the_display_begins", false, 100, 0, 100, DISPLAY},
        BeamCase{"clut_in_the_display", false, 100, 1, 100, RIGHT},
        BeamCase{"clut_as_the_right_border_begins", false, 100, DISPLAY_TSTATES, 100, RIGHT},
        BeamCase{"clut_in_the_right_border", false, 100, DISPLAY_TSTATES + 1, 101, LEFT},
        BeamCase{"clut_in_the_top_border", false, -2, 10, -2, RIGHT},
        BeamCase{"clut_in_the_last_line_of_the_bottom_border", false, 195, 10, 195, RIGHT},
        BeamCase{"clut_after_the_last_part", false, 195, DISPLAY_TSTATES + 1, 196, LEFT},
        BeamCase{"border_in_the_display", true, 50, 100, 50, RIGHT},
        BeamCase{"border_in_the_left_border", true, 191, -5, 191, DISPLAY},
        BeamCase{"border_in_the_bottom_border", true, 193, DISPLAY_TSTATES + 20, 194, LEFT}),
    [](const auto& info) { return std::string(info.param.name); });

// A program that switches the screen mode and page at the same place every
// frame: the picture shows both, and a frame like the last draws nothing.
// Memory written in a block that several lines of mode 1 share is new for
// each of them until each is drawn, even those the beam passed before the
// write.
TEST_F(ScreenTest, ModeSplitEveryFrameCostsNothingUntilItsMemoryChanges) {
    for (int p : {2, 3}) {
        std::memset(page_table[p]->data, 0x33, PAGE_SIZE);
        std::memset(page_table[p]->dirty, 1, LINES_PER_PAGE);
    }
    std::memset(page_table[4]->data + 6144, 0x16, 768);  // mode 1: ink 6, paper 2 everywhere
    page_in_four();
    const auto split_frame = [] {
        screen_draw_to(0);
        set_vmpr(VMPR_MODE4_PAGE2);
        screen_draw_to(beam(95, DISPLAY_TSTATES + 10));
        set_vmpr(VMPR_MODE1_PAGE4);
        screen_frame_end();
    };
    split_frame();
    drawn_rows();
    EXPECT_EQ(mode4_pixel(0, 95), entry_colour(3));
    EXPECT_EQ(mode4_pixel(0, 96), entry_colour(2));
    split_frame();
    EXPECT_EQ(drawn_rows(), "");

    // Line 100's first cell: in the block of lines 100, 108, 116 and 124.
    mem_write(static_cast<uint16_t>(0x8000 + ((100 & 0x07) << 8) + ((100 & 0x38) << 2) + ((100 & 0xC0) << 5)), 0xFF);
    split_frame();
    EXPECT_EQ(drawn_rows(), rows_of({100, 108, 116, 124}));
    EXPECT_EQ(mode4_pixel(0, 100), entry_colour(6));
    EXPECT_EQ(mode4_pixel(8, 100), entry_colour(2));

    // Written after the beam has passed lines 100 and 108 of that block.
    screen_draw_to(0);
    set_vmpr(VMPR_MODE4_PAGE2);
    screen_draw_to(beam(95, DISPLAY_TSTATES + 10));
    set_vmpr(VMPR_MODE1_PAGE4);
    screen_draw_to(beam(110, 0));
    mem_write(static_cast<uint16_t>(0x8000 + ((108 & 0x07) << 8) + ((108 & 0x38) << 2) + ((108 & 0xC0) << 5) + 1),
              0xFF);
    screen_frame_end();
    EXPECT_EQ(drawn_rows(), rows_of({116, 124}));
    split_frame();
    EXPECT_EQ(drawn_rows(), rows_of({100, 108}));
    EXPECT_EQ(mode4_pixel(8, 108), entry_colour(6));
    split_frame();
    EXPECT_EQ(drawn_rows(), "");
}

// Flashing cells swap ink and paper every 16 frames; only their lines are
// drawn again for it.
TEST_F(ScreenTest, FlashingCellsSwapEverySixteenFrames) {
    page_in_four();
    set_vmpr(VMPR_MODE2_PAGE4);
    mem_write(static_cast<uint16_t>(0x8000 + 30 * 32 + 3), 0xF0);
    mem_write(static_cast<uint16_t>(0x8000 + 8192 + 30 * 32 + 3), 0x8A);  // flash: ink 2, paper 1
    mem_write(static_cast<uint16_t>(0x8000 + 31 * 32 + 3), 0xF0);
    mem_write(static_cast<uint16_t>(0x8000 + 8192 + 31 * 32 + 3), 0x0A);  // steady
    screen_frame_end();
    drawn_rows();
    std::vector<int> swaps;
    uint32_t shown = mode4_pixel(24, 30);
    ASSERT_TRUE(shown == entry_colour(2) || shown == entry_colour(1));
    for (int f = 1; f <= 64; ++f) {
        screen_frame_end();
        const std::string rows = drawn_rows();
        if (rows.empty()) {
            ASSERT_EQ(mode4_pixel(24, 30), shown) << "frame " << f;
            continue;
        }
        ASSERT_EQ(rows, rows_of({30})) << "frame " << f;
        ASSERT_NE(mode4_pixel(24, 30), shown) << "frame " << f;
        ASSERT_EQ(mode4_pixel(28, 30), shown) << "the paper takes the ink's colour, frame " << f;
        shown = mode4_pixel(24, 30);
        swaps.push_back(f);
    }
    ASSERT_EQ(swaps.size(), 4u);
    for (size_t i = 1; i < swaps.size(); ++i) EXPECT_EQ(swaps[i] - swaps[i - 1], FLASH_FRAMES);
    EXPECT_EQ(mode4_pixel(24, 31), entry_colour(2));
    EXPECT_EQ(mode4_pixel(28, 31), entry_colour(1));
}

}  // namespace
}  // namespace orvane::test
