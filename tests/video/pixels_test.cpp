// A display line's bytes as pixels, the decoding the window, rom-trace and
// the tests share; and a row of the picture enlarged for the window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sam/memory.h"
#include "video/pixels.h"

namespace orvane {
namespace {

struct LineCase {
    const char* name;
    int32_t mode;
    int y;          // the display line; 128 and on come from the second page
    uint8_t byte;   // at offset 64 of that line, the rest zeros
    int pixels[4];  // the CLUT entries of line pixels 256-259
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class DecodeLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(DecodeLine, GivesTheClutEntriesOfTheByte) {
    const LineCase& c = GetParam();
    std::vector<uint8_t> first(PAGE_SIZE, 0), second(PAGE_SIZE, 0);
    std::vector<uint8_t>& page = c.y < LINES_PER_PAGE ? first : second;
    page[LINE_SIZE * (c.y % LINES_PER_PAGE) + 64] = c.byte;
    uint8_t pixels[LINE_PIXELS];
    std::memset(pixels, 0xEE, sizeof pixels);
    decode_line({first.data(), second.data()}, c.mode, c.y, false, pixels);
    for (int x = 0; x < LINE_PIXELS; ++x) {
        const int want = x >= 256 && x < 260 ? c.pixels[x - 256] : 0;
        ASSERT_EQ(pixels[x], want) << "pixel " << x;
    }
}

// Mode 4's pixels are two of the line's each; mode 3's one.
INSTANTIATE_TEST_SUITE_P(
    Modes, DecodeLine,
    ::testing::Values(LineCase{"mode4_high_nibble_left", MODE_4, 0, 0x1B, {1, 1, 11, 11}},
                      LineCase{"mode4_last_line_of_the_first_page", MODE_4, 127, 0xF0, {15, 15, 0, 0}},
                      LineCase{"mode4_first_line_of_the_second_page", MODE_4, 128, 0x0F, {0, 0, 15, 15}},
                      LineCase{"mode4_last_line", MODE_4, 191, 0xA5, {10, 10, 5, 5}},
                      LineCase{"mode3_four_pixels_high_bits_first", MODE_3, 33, 0x1B, {0, 1, 2, 3}},
                      LineCase{"mode3_second_page", MODE_3, 150, 0xCC, {3, 0, 3, 0}},
                      LineCase{"mode3_all_bits", MODE_3, 5, 0xE4, {3, 2, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the older machines' layout (mode 1) and the linear one (mode 2) keep
// the pixels and the attribute of display line y, cell x.
int pixel_offset(int32_t mode, int y, int x) {
    if (mode == MODE_2) return y * 32 + x;
    return ((y & 0xC0) << 5) + ((y & 0x07) << 8) + ((y & 0x38) << 2) + x;
}
int attribute_offset(int32_t mode, int y, int x) { return mode == MODE_2 ? 8192 + y * 32 + x : 6144 + (y / 8) * 32 + x; }

struct CellCase {
    const char* name;
    int32_t mode;
    int y, x;          // the display line and the cell (0-31) across
    uint8_t bits;      // the cell's pixel byte, leftmost pixel in bit 7
    uint8_t attribute;
    bool flash_swapped;
    int ink, paper;    // the CLUT entries the set and clear bits show
};

void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class DecodeCells : public ::testing::TestWithParam<CellCase> {};

// The cell shows its bits in ink and paper, every other cell of the line the
// paper of attribute 0 (entry 0); each pixel is two of the line's.
TEST_P(DecodeCells, ShowTheirBitsInInkAndPaper) {
    const CellCase& c = GetParam();
    std::vector<uint8_t> page(PAGE_SIZE, 0);
    page[static_cast<size_t>(pixel_offset(c.mode, c.y, c.x))] = c.bits;
    page[static_cast<size_t>(attribute_offset(c.mode, c.y, c.x))] = c.attribute;
    uint8_t pixels[LINE_PIXELS];
    std::memset(pixels, 0xEE, sizeof pixels);
    decode_line({page.data(), nullptr}, c.mode, c.y, c.flash_swapped, pixels);
    for (int p = 0; p < DISPLAY_W; ++p) {
        int want = 0;
        if (p / 8 == c.x) want = (c.bits & (0x80 >> (p % 8))) ? c.ink : c.paper;
        ASSERT_EQ(pixels[2 * p], want) << "pixel " << p;
        ASSERT_EQ(pixels[2 * p + 1], want) << "pixel " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DecodeCells,
    ::testing::Values(
        // Attribute bits 0-2 ink, 3-5 paper, 6 bright (both plus 8).
        CellCase{"mode1_first_line", MODE_1, 0, 0, 0x81, 0x0A, false, 2, 1},
        CellCase{"mode1_bright", MODE_1, 0, 31, 0xF0, 0x4A, false, 10, 9},
        CellCase{"mode1_last_line_of_a_character_row", MODE_1, 7, 5, 0x3C, 0x3E, false, 6, 7},
        CellCase{"mode1_second_character_row", MODE_1, 8, 9, 0x55, 0x11, false, 1, 2},
        CellCase{"mode1_last_line_of_the_first_third", MODE_1, 63, 17, 0xAA, 0x27, false, 7, 4},
        CellCase{"mode1_second_third", MODE_1, 64, 3, 0x0F, 0x05, false, 5, 0},
        CellCase{"mode1_middle_of_the_last_third", MODE_1, 165, 20, 0xC3, 0x19, false, 1, 3},
        CellCase{"mode1_last_line", MODE_1, 191, 31, 0x01, 0x7F, false, 15, 15},
        // Bit 7: flashing cells swap ink and paper in the swapped phase.
        CellCase{"mode1_flash_in_its_first_phase", MODE_1, 100, 12, 0xF0, 0x8A, false, 2, 1},
        CellCase{"mode1_flash_swapped", MODE_1, 100, 12, 0xF0, 0x8A, true, 1, 2},
        CellCase{"mode1_bright_flash_swapped", MODE_1, 40, 2, 0x18, 0xCB, true, 9, 11},
        CellCase{"mode1_steady_cell_while_swapped", MODE_1, 40, 2, 0x18, 0x4B, true, 11, 9},
        CellCase{"mode2_first_line", MODE_2, 0, 0, 0x80, 0x38, false, 0, 7},
        CellCase{"mode2_line_of_its_own_attributes", MODE_2, 1, 4, 0x7E, 0x62, false, 10, 12},
        CellCase{"mode2_last_line", MODE_2, 191, 31, 0xE7, 0x0E, false, 6, 1},
        CellCase{"mode2_flash_swapped", MODE_2, 77, 16, 0x99, 0xA3, true, 4, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Mode 1 keeps one attribute a character row: the line below a cell's eight
// lines takes the next row's.
TEST(DecodeCellRows, ModeOneSharesAnAttributeAmongEightLines) {
    std::vector<uint8_t> page(PAGE_SIZE, 0);
    for (int y = 0; y < 16; ++y) page[static_cast<size_t>(pixel_offset(MODE_1, y, 0))] = 0xFF;
    page[static_cast<size_t>(attribute_offset(MODE_1, 0, 0))] = 0x03;
    page[static_cast<size_t>(attribute_offset(MODE_1, 8, 0))] = 0x05;
    uint8_t pixels[LINE_PIXELS];
    for (int y = 0; y < 16; ++y) {
        decode_line({page.data(), nullptr}, MODE_1, y, false, pixels);
        EXPECT_EQ(pixels[0], y < 8 ? 3 : 5) << "line " << y;
    }
}

// Each line's own source, as the dirty lines are found from it too.
TEST(LineSource, NamesTheBytesOfEachMode) {
    for (int y = 0; y < DISPLAY_H; ++y) {
        for (int32_t mode : {MODE_1, MODE_2}) {
            const LineSource s = line_source(mode, y);
            EXPECT_EQ(s.page, 0);
            EXPECT_EQ(s.pixels, pixel_offset(mode, y, 0)) << "mode " << mode + 1 << " line " << y;
            EXPECT_EQ(s.attributes, attribute_offset(mode, y, 0)) << "mode " << mode + 1 << " line " << y;
        }
        for (int32_t mode : {MODE_3, MODE_4}) {
            const LineSource s = line_source(mode, y);
            EXPECT_EQ(s.page, y < 128 ? 0 : 1);
            EXPECT_EQ(s.pixels, 128 * (y % 128));
            EXPECT_EQ(s.attributes, -1);
        }
    }
}

// A row whose every pixel differs, so that each window pixel names the one it
// shows.
std::vector<uint32_t> numbered_row() {
    std::vector<uint32_t> row(PICTURE_W);
    for (int i = 0; i < PICTURE_W; ++i) row[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
    return row;
}

std::vector<uint32_t> at_scale(const std::vector<uint32_t>& row, int scale) {
    std::vector<uint32_t> out(static_cast<size_t>(PC_SCREEN_W * scale) + 1, 0xDEADBEEF);
    window_row(row.data(), scale, out.data());
    EXPECT_EQ(out.back(), 0xDEADBEEF) << "written past the window's width";
    out.pop_back();
    return out;
}

// Scale 1 keeps one of each pair: the second, which in mode 3 is the second
// and the fourth pixel of every byte.
TEST(WindowRow, ScaleOneShowsTheSecondOfEachPair) {
    const std::vector<uint32_t> out = at_scale(numbered_row(), 1);
    for (int x = 0; x < PC_SCREEN_W; ++x) ASSERT_EQ(out[static_cast<size_t>(x)], static_cast<uint32_t>(2 * x + 1));
}

class WindowRowScale : public ::testing::TestWithParam<int> {};

// From scale 2 every pixel of the row has window pixels, in order, with no
// gap; a PC pixel (a pair) covers exactly its scale x scale place.
TEST_P(WindowRowScale, ShowsEveryPixelAndPairsAtTheirPlaces) {
    const int scale = GetParam();
    const std::vector<uint32_t> out = at_scale(numbered_row(), scale);
    std::vector<int> widths(PICTURE_W, 0);
    for (size_t x = 0; x < out.size(); ++x) {
        ASSERT_LT(out[x], static_cast<uint32_t>(PICTURE_W));
        ++widths[out[x]];
        if (x > 0) {
            ASSERT_TRUE(out[x] == out[x - 1] || out[x] == out[x - 1] + 1) << "window pixel " << x;
        }
    }
    for (int i = 0; i < PICTURE_W; ++i) {
        EXPECT_GE(widths[static_cast<size_t>(i)], scale / 2) << "pixel " << i;
        EXPECT_LE(widths[static_cast<size_t>(i)], (scale + 1) / 2) << "pixel " << i;
    }
    for (int pc = 0; pc < PC_SCREEN_W; ++pc) {
        ASSERT_EQ(out[static_cast<size_t>(pc * scale)] / 2, static_cast<uint32_t>(pc)) << "PC pixel " << pc;
        ASSERT_EQ(out[static_cast<size_t>(pc * scale + scale - 1)] / 2, static_cast<uint32_t>(pc)) << "PC pixel " << pc;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowRowScale, ::testing::Values(2, 3, 4, 5, 6));

TEST(WindowRow, ScaleTwoIsTheRowItself) { EXPECT_EQ(at_scale(numbered_row(), 2), numbered_row()); }

}  // namespace
}  // namespace orvane
