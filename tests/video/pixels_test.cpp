// A display line's bytes as pixels: the decoding the window, rom-trace and
// the tests share.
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
    int y;           // the display line; 128 and on come from the second page
    uint8_t byte;    // at offset 64 of that line, the rest zeros
    int left, right;  // pixels 128 and 129
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class DecodeLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(DecodeLine, GivesTheClutEntriesOfTheByte) {
    const LineCase& c = GetParam();
    std::vector<uint8_t> first(PAGE_SIZE, 0), second(PAGE_SIZE, 0);
    std::vector<uint8_t>& page = c.y < LINES_PER_PAGE ? first : second;
    page[LINE_SIZE * (c.y % LINES_PER_PAGE) + 64] = c.byte;
    uint8_t pixels[DISPLAY_W];
    std::memset(pixels, 0xEE, sizeof pixels);
    ASSERT_TRUE(decode_line({first.data(), second.data()}, c.mode, c.y, pixels));
    EXPECT_EQ(pixels[128], c.left);
    EXPECT_EQ(pixels[129], c.right);
    for (int x = 0; x < DISPLAY_W; ++x) {
        if (x != 128 && x != 129) {
            ASSERT_EQ(pixels[x], 0) << "pixel " << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DecodeLine,
    ::testing::Values(LineCase{"mode4_high_nibble_left", MODE_4, 0, 0x1B, 1, 11},
                      LineCase{"mode4_last_line_of_the_first_page", MODE_4, 127, 0xF0, 15, 0},
                      LineCase{"mode4_first_line_of_the_second_page", MODE_4, 128, 0x0F, 0, 15},
                      LineCase{"mode4_last_line", MODE_4, 191, 0xA5, 10, 5},
                      LineCase{"mode3_second_and_fourth_pixel", MODE_3, 33, 0x1B, 1, 3},
                      LineCase{"mode3_first_and_third_pixel_unseen", MODE_3, 150, 0xCC, 0, 0},
                      LineCase{"mode3_all_bits", MODE_3, 5, 0xE4, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Modes 1 and 2 are not drawn: the caller's pixels stay as they were.
TEST(DecodeLineModes, OneAndTwoAreNotDrawn) {
    std::vector<uint8_t> page(PAGE_SIZE, 0x5A);
    for (int32_t mode : {0, 1}) {
        uint8_t pixels[DISPLAY_W];
        std::memset(pixels, 0xEE, sizeof pixels);
        EXPECT_FALSE(decode_line({page.data(), page.data()}, mode, 10, pixels)) << "mode " << mode + 1;
        for (uint8_t p : pixels) ASSERT_EQ(p, 0xEE) << "mode " << mode + 1;
    }
}

}  // namespace
}  // namespace orvane
