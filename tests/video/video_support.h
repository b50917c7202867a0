// Allegro without a display, and checks against its current palette.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace orvane::test {

// Memory bitmaps and the palette work with the system driver that needs no
// display.
inline bool start_allegro_without_display() {
    static const bool started = install_allegro(SYSTEM_NONE, &errno, std::atexit) == 0;
    return started;
}

inline constexpr RGB black_rgb{0, 0, 0, 0};

inline void expect_same(const RGB& got, const RGB& want) {
    EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
        << "got " << int(got.r) << "," << int(got.g) << "," << int(got.b) << " want " << int(want.r) << ","
        << int(want.g) << "," << int(want.b);
}

// The colour Allegro holds for a PC palette index.
inline ::testing::AssertionResult pc_colour_is(int index, const RGB& want) {
    RGB got{};
    get_color(index, &got);
    if (got.r == want.r && got.g == want.g && got.b == want.b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "PC colour " << index << " is " << int(got.r) << "," << int(got.g) << ","
                                         << int(got.b) << ", want " << int(want.r) << "," << int(want.g) << ","
                                         << int(want.b);
}

}  // namespace orvane::test

#define EXPECT_PC_COLOUR(index, want) EXPECT_TRUE(::orvane::test::pc_colour_is((index), (want)))
