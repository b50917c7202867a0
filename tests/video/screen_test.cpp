// Drawing of screen modes 3 and 4 from the dirty lines, on memory bitmaps
// standing for the PC screen and the enlarged window.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "sam/memory.h"
#include "test_support.h"
#include "video/palette.h"
#include "video/screen.h"
#include "video_support.h"

namespace orvane::test {
namespace {

constexpr int MARK = 200;  // a PC colour the display never draws
constexpr uint8_t VMPR_MODE4_PAGE2 = 0x62;
constexpr uint8_t VMPR_MODE3_PAGE2 = 0x42;

int window_pixel(int x, int y) { return getpixel(pc_screen, WINDOW_X + x, WINDOW_Y + y); }

// The address of byte i of display line y when the screen is pages 2 and 3,
// which the fixture maps at 0x8000.
uint16_t line_address(int y, int i) { return static_cast<uint16_t>(0x8000 + 128 * y + i); }

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!start_allegro_without_display()) GTEST_SKIP() << "Allegro could not start without a display";
        fresh_machine();
        for (int p = 0; p < RAM_PAGES; ++p) std::memset(page_table[p], 0, sizeof(MemoryPage));
        set_screen_off(0);
        set_color_depth(8);
        pc = create_bitmap(PC_SCREEN_W, PC_SCREEN_H);
        ASSERT_NE(pc, nullptr);
        clear_to_color(pc, MARK);
        ASSERT_TRUE(display_init_on(pc, nullptr, 1));
    }
    void TearDown() override {
        set_screen_off(0);
        display_release();
        if (pc) destroy_bitmap(pc);
        release_machine();
    }
    // Shows page 2 in mode 4 and draws it once, then marks the whole window
    // so that every later drawing shows.
    void show_mode4() {
        set_vmpr(VMPR_MODE4_PAGE2);
        screen_refresh();
        mark_window();
    }
    void mark_window() { clear_to_color(screen_window, MARK); }
    // The display lines that are no longer marked.
    std::string drawn_lines() {
        std::string lines;
        for (int y = 0; y < DISPLAY_H; ++y)
            if (window_pixel(0, y) != MARK) lines += std::to_string(y) + " ";
        return lines;
    }
    BITMAP* pc = nullptr;
};

TEST_F(ScreenTest, SetUpFillsThePcScreenWithTheBorderColourAndClearsTheClut) {
    int not_border = 0;
    for (int y = 0; y < PC_SCREEN_H; ++y)
        for (int x = 0; x < PC_SCREEN_W; ++x) not_border += getpixel(pc, x, y) != BORDER_COLOUR;
    EXPECT_EQ(not_border, 0);
    EXPECT_EQ(border_index, 0);
    for (int e = 0; e <= BORDER_COLOUR; ++e) EXPECT_PC_COLOUR(e, black_rgb);
    ASSERT_NE(screen_window, nullptr);
    EXPECT_EQ(screen_window->w, DISPLAY_W);
    EXPECT_EQ(screen_window->h, DISPLAY_H);
}

TEST_F(ScreenTest, OneByteWrittenInModeFourRedrawsExactlyItsLine) {
    show_mode4();
    mem_write(line_address(10, 5), 0xAB);
    mem_write(line_address(150, 127), 0x3C);  // in the second page
    screen_refresh();
    EXPECT_EQ(drawn_lines(), "10 150 ");
    EXPECT_EQ(window_pixel(10, 10), 0x0A);
    EXPECT_EQ(window_pixel(11, 10), 0x0B);
    EXPECT_EQ(window_pixel(254, 150), 0x03);
    EXPECT_EQ(window_pixel(255, 150), 0x0C);
    EXPECT_EQ(page_table[2]->dirty[10], 0);
    EXPECT_EQ(page_table[3]->dirty[150 - 128], 0);
    // Nothing left to draw at the next frame.
    mark_window();
    screen_refresh();
    EXPECT_EQ(drawn_lines(), "");
    // The window sits at (32, 4) of the PC screen, the border around it.
    EXPECT_EQ(getpixel(pc, 31, 4), BORDER_COLOUR);
    EXPECT_EQ(getpixel(pc, 32, 3), BORDER_COLOUR);
    EXPECT_EQ(getpixel(pc, 288, 195), BORDER_COLOUR);
    EXPECT_EQ(getpixel(pc, 287, 195), MARK);
}

TEST_F(ScreenTest, VmprChangeRedrawsEveryLine) {
    show_mode4();
    for (int p : {4, 5}) std::memset(page_table[p]->data, 0x77, PAGE_SIZE);  // no flags set
    set_vmpr(0x65);  // mode 4, page 5: the even page 4 and then 5
    EXPECT_EQ(screen_page_a, page_table[4]);
    screen_refresh();
    for (int y = 0; y < DISPLAY_H; ++y) ASSERT_EQ(window_pixel(y, y), 7) << "line " << y;
    EXPECT_EQ(redraw_all, 0);
    mark_window();
    screen_refresh();
    EXPECT_EQ(drawn_lines(), "");
}

TEST_F(ScreenTest, FullRedrawClearsTheFlagsOfBothPages) {
    mem_write(line_address(3, 0), 0x11);
    mem_write(line_address(191, 0), 0x11);
    page_table[3]->dirty[100] = 1;  // past line 191: not a display line
    set_vmpr(VMPR_MODE4_PAGE2);
    screen_refresh();
    EXPECT_EQ(page_table[2]->dirty[3], 0);
    EXPECT_EQ(page_table[3]->dirty[63], 0);
    EXPECT_EQ(page_table[3]->dirty[100], 1);
}

struct HiddenCase {
    const char* name;
    int screen_off;
    uint8_t vmpr;  // page 2 in the mode under test
};

void PrintTo(const HiddenCase& c, std::ostream* os) { *os << c.name; }

class LinesWaitWhileHidden : public ScreenTest, public ::testing::WithParamInterface<HiddenCase> {};

// Off, or in mode 1 or 2, the window keeps its picture and the written lines
// stay dirty until the picture is drawn again.
TEST_P(LinesWaitWhileHidden, AndAreDrawnWhenTheScreenShowsAgain) {
    const HiddenCase& c = GetParam();
    show_mode4();
    set_screen_off(c.screen_off);
    set_vmpr(c.vmpr);
    mem_write(line_address(20, 0), 0x99);
    screen_refresh();
    EXPECT_EQ(drawn_lines(), "");
    EXPECT_EQ(page_table[2]->dirty[20], 1);
    EXPECT_EQ(redraw_all, c.vmpr == VMPR_MODE4_PAGE2 ? 0 : 1);
    set_screen_off(0);
    set_vmpr(VMPR_MODE4_PAGE2);
    screen_refresh();
    EXPECT_EQ(window_pixel(0, 20), 9);
    EXPECT_EQ(page_table[2]->dirty[20], 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinesWaitWhileHidden,
                         ::testing::Values(HiddenCase{"ScreenOff", 1, VMPR_MODE4_PAGE2},
                                           HiddenCase{"Mode1", 0, 0x02}, HiddenCase{"Mode2", 0, 0x22}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenTest, QuickLoadedDataSetsNoFlags) {
    show_mode4();
    TempDir dir;
    const std::string path = dir.file("samfile");
    std::string bytes(PAGE_SIZE, '\x44');
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(load_into_pages(f, 2, 0, -1), 0);
    std::fclose(f);
    screen_refresh();
    EXPECT_EQ(drawn_lines(), "") << "loaded lines are not drawn by themselves";
    mem_write(line_address(7, 0), 0x44);
    screen_refresh();
    EXPECT_EQ(drawn_lines(), "7 ");
    set_vmpr(0x64);
    set_vmpr(VMPR_MODE4_PAGE2);
    screen_refresh();
    EXPECT_EQ(window_pixel(100, 100), 4);
}

struct PixelCase {
    uint8_t vmpr;
    uint8_t byte;
    int left, right;
};

void PrintTo(const PixelCase& c, std::ostream* os) {
    *os << "VMPR " << std::hex << int(c.vmpr) << " byte " << int(c.byte);
}

class BytePixels : public ScreenTest, public ::testing::WithParamInterface<PixelCase> {};

// Mode 4 has two 4-bit pixels per byte; mode 3 four 2-bit pixels, of which
// the window shows the second and the fourth.
TEST_P(BytePixels, ShowAsTwoPixels) {
    const PixelCase& c = GetParam();
    set_vmpr(c.vmpr);
    mem_write(line_address(33, 64), c.byte);
    screen_refresh();
    EXPECT_EQ(window_pixel(128, 33), c.left);
    EXPECT_EQ(window_pixel(129, 33), c.right);
    EXPECT_EQ(window_pixel(127, 33), 0);
    EXPECT_EQ(window_pixel(130, 33), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, BytePixels,
                         ::testing::Values(PixelCase{VMPR_MODE4_PAGE2, 0x1B, 1, 11}, PixelCase{VMPR_MODE4_PAGE2, 0xF0, 15, 0},
                                           PixelCase{VMPR_MODE3_PAGE2, 0x1B, 1, 3}, PixelCase{VMPR_MODE3_PAGE2, 0xE4, 2, 0},
                                           PixelCase{VMPR_MODE3_PAGE2, 0xCC, 0, 0}, PixelCase{VMPR_MODE3_PAGE2, 0x33, 3, 3}));

// Pixels are CLUT numbers: a palette change needs no redraw.
TEST_F(ScreenTest, ColoursChangeWithoutRedrawing) {
    show_mode4();
    mem_write(line_address(0, 0), 0x12);
    screen_refresh();
    mark_window();
    set_clut_entry(1, 0x7F);
    set_clut_entry(2, 0x22);
    screen_refresh();
    EXPECT_EQ(drawn_lines(), "");
}

class ScaledWindow : public ScreenTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped()) return;
        scale = GetParam();
        window = create_bitmap(PC_SCREEN_W * scale, PC_SCREEN_H * scale);
        ASSERT_NE(window, nullptr);
        clear_to_color(window, MARK);
        ASSERT_TRUE(display_init_on(pc, window, scale));
    }
    void TearDown() override {
        ScreenTest::TearDown();
        if (window) destroy_bitmap(window);
    }
    // Window pixels of PC screen rows first..last that differ from the PC
    // screen pixel they enlarge.
    int mismatches(int first, int last) {
        int bad = 0;
        for (int y = first * scale; y < (last + 1) * scale; ++y)
            for (int x = 0; x < window->w; ++x) bad += getpixel(window, x, y) != getpixel(pc, x / scale, y / scale);
        return bad;
    }
    int scale = 1;
    BITMAP* window = nullptr;
};

TEST_P(ScaledWindow, SetUpShowsTheWholeScreenEnlarged) {
    EXPECT_EQ(window_scale, scale);
    EXPECT_EQ(mismatches(0, PC_SCREEN_H - 1), 0);
    EXPECT_EQ(getpixel(window, window->w - 1, window->h - 1), BORDER_COLOUR);
}

// Only the rows drawn reach the window: a mark left in the window elsewhere
// survives, and a frame with nothing drawn copies nothing at all.
TEST_P(ScaledWindow, ShowsOnlyTheRowsDrawn) {
    set_vmpr(VMPR_MODE4_PAGE2);
    for (int y = 0; y < DISPLAY_H; ++y) mem_write(line_address(y, y % 128), 0x5F);
    screen_refresh();
    EXPECT_EQ(mismatches(0, PC_SCREEN_H - 1), 0);

    clear_to_color(window, MARK);
    screen_refresh();
    EXPECT_EQ(getpixel(window, (WINDOW_X + 100) * scale, (WINDOW_Y + 100) * scale), MARK);

    mem_write(line_address(60, 3), 0xC4);
    mem_write(line_address(62, 9), 0x4C);
    screen_refresh();
    const int row = WINDOW_Y + 60;
    EXPECT_EQ(mismatches(row, row + 2) - (PC_SCREEN_W - DISPLAY_W) * scale * scale * 3, 0)
        << "rows 60-62 of the display are shown, and nothing of the border around them";
    EXPECT_EQ(getpixel(window, (WINDOW_X + 6) * scale, row * scale), 0xC);
    EXPECT_EQ(getpixel(window, (WINDOW_X + 7) * scale + scale - 1, row * scale + scale - 1), 4);
    EXPECT_EQ(getpixel(window, (WINDOW_X + 6) * scale, (row - 1) * scale + scale - 1), MARK);
    EXPECT_EQ(getpixel(window, (WINDOW_X + 6) * scale, (row + 3) * scale), MARK);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledWindow, ::testing::Values(2, 3, 6));

}  // namespace
}  // namespace orvane::test
