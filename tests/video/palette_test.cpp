// The CLUT on the host palette: conversion of machine colours, the border
// slot and the screen-off blanking, read back from Allegro's current palette.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "video/palette.h"
#include "video_support.h"

namespace orvane::test {
namespace {

struct ColourCase {
    uint8_t colour;
    int r, g, b;
};

// The conversion table of the machine's colour bits: high bit 16+16, low bit
// 16, brightness 8 on every channel.
const ColourCase colour_cases[] = {
    {0x00, 0, 0, 0},    {0x01, 0, 0, 16},   {0x02, 16, 0, 0},   {0x04, 0, 16, 0},  {0x08, 8, 8, 8},
    {0x10, 0, 0, 32},   {0x20, 32, 0, 0},   {0x40, 0, 32, 0},   {0x0F, 24, 24, 24}, {0x70, 32, 32, 32},
    {0x77, 48, 48, 48}, {0x7F, 56, 56, 56}, {0x80, 0, 0, 0},    {0x2D, 40, 24, 24}, {0x19, 8, 8, 56},
    {0x4C, 8, 56, 8},   {0x2E, 56, 24, 8},  {0xFF, 56, 56, 56},
};

TEST(ColourConversion, EachChannelFromItsHighLowAndBrightnessBits) {
    for (const ColourCase& c : colour_cases) {
        RGB got = sam_rgb(c.colour);
        EXPECT_EQ(got.r, c.r) << "colour " << std::hex << int(c.colour);
        EXPECT_EQ(got.g, c.g) << "colour " << std::hex << int(c.colour);
        EXPECT_EQ(got.b, c.b) << "colour " << std::hex << int(c.colour);
    }
}

TEST(ColourConversion, BitSevenIsIgnored) {
    for (int v = 0; v < 0x80; ++v) {
        RGB low = sam_rgb(static_cast<uint8_t>(v));
        RGB high = sam_rgb(static_cast<uint8_t>(v | 0x80));
        ASSERT_TRUE(low.r == high.r && low.g == high.g && low.b == high.b) << "colour " << v;
    }
}

class Palette : public ::testing::Test {
protected:
    void SetUp() override {
        if (!start_allegro_without_display()) GTEST_SKIP() << "Allegro could not start without a display";
        set_screen_off(0);
        for (int e = 0; e < 16; ++e) set_clut_entry(e, 0);
        set_border(0);
    }
    void TearDown() override { set_screen_off(0); }
};

TEST_F(Palette, ClutWriteReachesThePcColourAtOnce) {
    set_clut_entry(3, 0x2D);
    EXPECT_PC_COLOUR(3, sam_rgb(0x2D));
    expect_same(pc_palette[3], sam_rgb(0x2D));
    // Only the low four bits of the entry number count.
    set_clut_entry(0x1F, 0x19);
    EXPECT_PC_COLOUR(15, sam_rgb(0x19));
    EXPECT_PC_COLOUR(14, sam_rgb(0x00));
}

TEST_F(Palette, BorderFollowsItsOwnEntryOnly) {
    set_clut_entry(5, 0x22);
    set_border(5);
    EXPECT_EQ(border_index, 5);
    EXPECT_PC_COLOUR(BORDER_COLOUR, sam_rgb(0x22));
    set_clut_entry(5, 0x44);
    EXPECT_PC_COLOUR(BORDER_COLOUR, sam_rgb(0x44)) << "a write to the border's entry shows at once";
    set_clut_entry(6, 0x11);
    EXPECT_PC_COLOUR(BORDER_COLOUR, sam_rgb(0x44)) << "another entry leaves the border alone";
    set_border(0x16);  // entry 6, by its low four bits
    EXPECT_EQ(border_index, 6);
    EXPECT_PC_COLOUR(BORDER_COLOUR, sam_rgb(0x11));
}

// The border takes a copy: PC colour 16 keeps the colour even when the entry
// it came from is no longer the border's.
TEST_F(Palette, SelectingTheBorderCopiesTheColourOfThatMoment) {
    set_clut_entry(2, 0x66);
    set_border(2);
    set_border(7);
    set_clut_entry(2, 0x55);
    expect_same(pc_palette[BORDER_COLOUR], pc_palette[7]);
    EXPECT_PC_COLOUR(BORDER_COLOUR, pc_palette[7]);
}

TEST_F(Palette, ScreenOffBlanksThePictureAndKeepsTheBorder) {
    for (int e = 0; e < 16; ++e) set_clut_entry(e, static_cast<uint8_t>(0x10 + e * 7));
    // The BORDER port: blanking first, then the border entry.
    set_screen_off(1);
    set_border(9);
    EXPECT_EQ(screen_off, 1);
    for (int e = 0; e < 16; ++e) EXPECT_PC_COLOUR(e, black_rgb) << "entry " << e;
    EXPECT_PC_COLOUR(BORDER_COLOUR, pc_palette[9]);

    // A CLUT write while off still sets its colour at once.
    set_clut_entry(4, 0x7F);
    EXPECT_PC_COLOUR(4, sam_rgb(0x7F));

    set_screen_off(0);
    set_border(9);
    for (int e = 0; e < 16; ++e) EXPECT_PC_COLOUR(e, pc_palette[e]) << "entry " << e;
    EXPECT_PC_COLOUR(BORDER_COLOUR, pc_palette[9]);
    expect_same(pc_palette[4], sam_rgb(0x7F));
}

}  // namespace
}  // namespace orvane::test
