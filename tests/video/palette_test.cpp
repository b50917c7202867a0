// The machine's colours: the conversion of a colour byte to the host's pixel,
// and the CLUT, border and screen-off state the drawing reads.
#include <gtest/gtest.h>

#include "video/palette.h"

namespace orvane {
namespace {

struct ColourCase {
    uint8_t colour;
    int r, g, b;  // on the PC's 0-63 scale, as the window has always shown them
};

// The conversion table of the machine's colour bits: high bit 16+16, low bit
// 16, brightness 8 on every channel, on a 0-63 scale that the host's 0-255
// stretches.
const ColourCase colour_cases[] = {
    {0x00, 0, 0, 0},    {0x01, 0, 0, 16},   {0x02, 16, 0, 0},   {0x04, 0, 16, 0},  {0x08, 8, 8, 8},
    {0x10, 0, 0, 32},   {0x20, 32, 0, 0},   {0x40, 0, 32, 0},   {0x0F, 24, 24, 24}, {0x70, 32, 32, 32},
    {0x77, 48, 48, 48}, {0x7F, 56, 56, 56}, {0x80, 0, 0, 0},    {0x2D, 40, 24, 24}, {0x19, 8, 8, 56},
    {0x4C, 8, 56, 8},   {0x2E, 56, 24, 8},  {0xFF, 56, 56, 56},
};

int stretched(int v63) { return v63 * 255 / 63; }

TEST(ColourConversion, EachChannelFromItsHighLowAndBrightnessBits) {
    for (const ColourCase& c : colour_cases) {
        const uint32_t got = sam_rgb(c.colour);
        EXPECT_EQ(red_of(got), stretched(c.r)) << "colour " << std::hex << int(c.colour);
        EXPECT_EQ(green_of(got), stretched(c.g)) << "colour " << std::hex << int(c.colour);
        EXPECT_EQ(blue_of(got), stretched(c.b)) << "colour " << std::hex << int(c.colour);
        EXPECT_EQ(got >> 24, 0u) << "colour " << std::hex << int(c.colour);
    }
}

TEST(ColourConversion, BitSevenIsIgnored) {
    for (int v = 0; v < 0x80; ++v) ASSERT_EQ(sam_rgb(static_cast<uint8_t>(v)), sam_rgb(static_cast<uint8_t>(v | 0x80))) << v;
}

// Only the low four bits of an entry number count.
TEST(Clut, EntriesAndTheBorderByTheirLowFourBits) {
    set_clut_entry(0x1F, 0x19);
    EXPECT_EQ(clut[15], 0x19);
    set_clut_entry(3, 0x2D);
    EXPECT_EQ(clut[3], 0x2D);
    set_border(0x16);
    EXPECT_EQ(border_index, 6);
    set_border(0);
    set_screen_off(1);
    EXPECT_EQ(screen_off, 1);
    set_screen_off(0);
    EXPECT_EQ(screen_off, 0);
}

}  // namespace
}  // namespace orvane
