// The host display's settings: the window scale from ORVANE_SCALE.
#include <gtest/gtest.h>

#include "host/display.h"

namespace orvane {
namespace {

TEST(WindowScale, WholeNumbersOneToSixOnly) {
    const struct {
        const char* text;
        int scale;
    } cases[] = {{"1", 1}, {"2", 2}, {"6", 6},   {"03", 3},  {"0", 0},  {"7", 0},   {"12", 0},
                 {"", 0},  {"-2", 0}, {"2x", 0}, {" 2", 0}, {"2.0", 0}, {"two", 0}, {"99999999999", 0}};
    for (const auto& c : cases) EXPECT_EQ(parse_window_scale(c.text), c.scale) << '"' << c.text << '"';
    EXPECT_EQ(parse_window_scale(nullptr), 0);
}

}  // namespace
}  // namespace orvane
