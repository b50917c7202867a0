// The host display's settings: the window scale from ORVANE_SCALE, the
// whole screen's scale, and the screenshot's file name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include "host/display.h"
#include "host/screenshot.h"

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

// The largest whole scale at which 320 x 200 fits both ways, whichever way
// is the tighter; a screen smaller than the PC screen still gets 1.
TEST(WholeScreenScale, LargestThatFitsBothWays) {
    const struct {
        int width, height, scale;
    } cases[] = {{1280, 1024, 4}, {1920, 1080, 5}, {3840, 2160, 10}, {1280, 800, 4}, {1279, 800, 3},
                 {1280, 799, 3},  {640, 400, 2},   {639, 400, 1},    {320, 200, 1},  {200, 100, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(fullscreen_scale(c.width, c.height), c.scale) << c.width << "x" << c.height;
}

// The local time of the shot in the name; a name already taken (a second
// shot within the second) gets the first free number from 2.
TEST(ScreenshotName, LocalTimeAndTheFirstFreeNumber) {
    const char* old_tz = std::getenv("TZ");
    const std::string saved = old_tz ? old_tz : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    const std::time_t when = 1798218245;  // 2026-12-25 17:04:05 UTC
    const std::string base = "orvane-20261225-170405";
    std::set<std::string> taken;
    const auto is_taken = [&](const std::string& name) { return taken.count(name) != 0; };
    EXPECT_EQ(screenshot_name(when, is_taken), base + ".png");
    taken = {base + ".png"};
    EXPECT_EQ(screenshot_name(when, is_taken), base + "-2.png");
    taken = {base + ".png", base + "-2.png", base + "-4.png"};
    EXPECT_EQ(screenshot_name(when, is_taken), base + "-3.png");
    if (old_tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace orvane
