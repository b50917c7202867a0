// The picture end to end: the fixture of each screen mode (picture.asm) in a
// real window, against the picture its description gives, the CLUT split at
// its line interrupt and the flash included; F5's screenshot read back; F11's
// reset and the whole screen with F7 and Alt+Enter, each keeping the window's
// keyboard.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "files/png_file.h"
#include "video/palette.h"
#include "window_session.h"

namespace orvane::test {
namespace {

using namespace std::chrono;

// picture.asm's description.
constexpr uint8_t CLUT[16] = {0x00, 0x11, 0x22, 0x7F, 0x33, 0x44, 0x55, 0x66,
                              0x08, 0x70, 0x10, 0x20, 0x40, 0x2E, 0x4C, 0x19};
constexpr int BORDER_ENTRY = 15, PRESSED_BORDER = 3;
constexpr int SPLIT_LINE = 96, SPLIT_ENTRY = 0;
constexpr uint8_t SPLIT_COLOUR = 0x5A;

// The place of the display on the PC screen, 320 x 200.
constexpr int DX = 32, DY = 4, PC_W = 320, PC_H = 200;

// The CLUT entry the fixture shows at pixel x of display line y, x counting
// mode 3's pixels (0-511; another mode's pixel is two of them).
int entry_at(int mode, int x, int y, bool flash_swapped) {
    if (mode == 4) {
        const int i = x / 4;
        return x % 4 < 2 ? (i / 8 + y / 8) % 16 : (i + y) % 16;
    }
    if (mode == 3) return ((x / 4 + y) % 256) >> (6 - 2 * (x % 4)) & 3;
    const int pixel = x / 2, cell = pixel / 8, row = mode == 1 ? y / 8 : y;
    const int bits = (8 * cell + y) % 256;
    int ink = cell % 8, paper = (row + 3) % 8;
    const int bright = cell % 16 >= 8 ? 8 : 0;
    if (cell >= 16 && row % 2 == 1 && flash_swapped) std::swap(ink, paper);
    return ((bits & (0x80 >> (pixel % 8))) ? ink : paper) + bright;
}

Rgb host_colour(uint8_t colour) {
    const uint32_t c = sam_rgb(colour);
    return {red_of(c), green_of(c), blue_of(c)};
}

// The window at `scale`: each window pixel shows what is under its centre.
Picture expected_window(int mode, int scale, bool flash_swapped, int border_entry = BORDER_ENTRY) {
    Picture p;
    p.width = PC_W * scale;
    p.height = PC_H * scale;
    p.pixels.resize(static_cast<size_t>(p.width) * p.height);
    for (int wy = 0; wy < p.height; ++wy)
        for (int wx = 0; wx < p.width; ++wx) {
            const int y = wy / scale - DY;
            const int x = (2 * wx + 1) / scale - 2 * DX;  // in mode 3's pixels
            uint8_t colour = CLUT[border_entry];
            if (y >= 0 && y < 192 && x >= 0 && x < 512) {
                const int entry = entry_at(mode, x, y, flash_swapped);
                colour = entry == SPLIT_ENTRY && y >= SPLIT_LINE ? SPLIT_COLOUR : CLUT[entry];
            }
            p.pixels[static_cast<size_t>(wy) * p.width + wx] = host_colour(colour);
        }
    return p;
}

// Where two pictures differ, for a failure message.
std::string differences(const Picture& got, const Picture& want) {
    if (got.width != want.width || got.height != want.height)
        return "the window is " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", not " +
               std::to_string(want.width) + "x" + std::to_string(want.height);
    int count = 0;
    std::string first;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            if (!(got.at(x, y) == want.at(x, y)) && count++ < 8)
                first += " (" + std::to_string(x) + "," + std::to_string(y) + ") " + to_string(got.at(x, y)) +
                         " not " + to_string(want.at(x, y));
    return std::to_string(count) + " pixels differ:" + first;
}

std::string fixture_dir(int mode) { return std::string(ORVANE_PICTURE_FIXTURES) + "/mode" + std::to_string(mode); }

struct ModeCase {
    const char* name;
    int mode;
    int scale;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class PictureFixture : public ::testing::TestWithParam<ModeCase> {};

// The whole window, pixel for pixel; modes 1 and 2 in both phases of the
// flash.
TEST_P(PictureFixture, ShowsItsPatternWithTheSplitAndTheFlash) {
    const ModeCase& c = GetParam();
    WindowSession session(fixture_dir(c.mode));
    if (!session.available) GTEST_SKIP() << session.why_not;
    ASSERT_TRUE(session.start({"ORVANE_SCALE=" + std::to_string(c.scale)})) << session.report(name_of_test());
    for (bool swapped : {false, true}) {
        if (swapped && c.mode > 2) break;
        const Picture want = expected_window(c.mode, c.scale, swapped);
        EXPECT_TRUE(session.wait_for([&](const Picture& p) { return p == want; }))
            << (swapped ? "flash swapped: " : "") << differences(session.last, want) << "\n"
            << session.report(name_of_test());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PictureFixture,
                         ::testing::Values(ModeCase{"mode1", 1, 2}, ModeCase{"mode2", 2, 2}, ModeCase{"mode3", 3, 2},
                                           ModeCase{"mode4", 4, 2}, ModeCase{"mode3_halved_at_scale_1", 3, 1},
                                           ModeCase{"mode3_at_scale_3", 3, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> shots_in(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.rfind("orvane-", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".png")
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

Picture picture_of(const RgbImage& image) {
    Picture p;
    p.width = image.width;
    p.height = image.height;
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) p.pixels.push_back({image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]});
    return p;
}

// F5 saves the window as it is, at its scale, in the emulator's directory,
// and says so in one line; a second shot within the same second gets a name
// of its own.
TEST(Screenshot, IsTheWindowReadBackWithLibpng) {
    WindowSession session(fixture_dir(4));
    if (!session.available) GTEST_SKIP() << session.why_not;
    ASSERT_TRUE(session.start({"ORVANE_SCALE=3"})) << session.report(name_of_test());
    const Picture want = expected_window(4, 3, false);
    ASSERT_TRUE(session.wait_for([&](const Picture& p) { return p == want; }))
        << differences(session.last, want) << "\n" << session.report(name_of_test());
    std::vector<std::string> shots;
    for (size_t wanted : {1u, 2u}) {
        ASSERT_TRUE(poll_until([&] {
            if (shots_in(session.dir.path).size() < wanted) session.press("F5");
            return (shots = shots_in(session.dir.path)).size() >= wanted;
        })) << session.report(name_of_test());
    }
    ASSERT_EQ(shots.size(), 2u);
    // The notice naming a shot covers the window's bottom edge for about two
    // seconds; the shots hold the machine's picture alone, as the window
    // shows it once the notice has gone.
    ASSERT_TRUE(session.wait_for([&](const Picture& p) { return p == want; }))
        << differences(session.last, want) << "\n" << session.report(name_of_test());
    const Picture window = session.last;
    for (const std::string& name : shots) {
        EXPECT_TRUE(name.size() == std::string("orvane-YYYYMMDD-HHMMSS.png").size() ||
                    name.size() == std::string("orvane-YYYYMMDD-HHMMSS-2.png").size())
            << name;
        RgbImage image;
        std::string error;
        // The file is complete once the line naming it is there.
        ASSERT_TRUE(poll_until([&] { return session.err().find(name) != std::string::npos; })) << session.err();
        ASSERT_TRUE(read_png(session.dir.file(name), image, &error)) << error;
        const Picture shot = picture_of(image);
        EXPECT_EQ(shot, window) << name << ": " << differences(shot, window);
        EXPECT_NE(session.err().find("orvane: screenshot saved as " + name + "\n"), std::string::npos) << session.err();
    }
    EXPECT_EQ(session.quit(), 0);
}

// F11 starts the machine afresh in the same window, which keeps the
// keyboard: after the first key nobody gives the emulator the focus again.
// Space turns the fixture's border until its next reset.
TEST(Reset, KeepsTheWindowAndItsKeyboard) {
    WindowSession session(fixture_dir(4));
    if (!session.available) GTEST_SKIP() << session.why_not;
    ASSERT_TRUE(session.start({"ORVANE_SCALE=2"})) << session.report(name_of_test());
    const Picture fresh = expected_window(4, 2, false), pressed = expected_window(4, 2, false, PRESSED_BORDER);
    ASSERT_TRUE(session.wait_for([&](const Picture& p) { return p == fresh; }))
        << differences(session.last, fresh) << "\n" << session.report(name_of_test());
    const unsigned long window = session.window();
    ASSERT_NE(window, 0u);
    const struct {
        const char* key;
        const Picture& shows;
    } steps[] = {{"space", pressed}, {"F11", fresh}, {"space", pressed}};
    for (const auto& s : steps) {
        ASSERT_TRUE(session.press(s.key)) << s.key;
        EXPECT_TRUE(session.wait_for([&](const Picture& p) { return p == s.shows; }))
            << s.key << ": " << differences(session.last, s.shows) << "\n" << session.report(name_of_test());
        EXPECT_EQ(session.window(), window) << "after " << s.key;
        session.stop_focusing();
    }
    EXPECT_EQ(session.quit(), 0);
}

// The picture at the largest whole scale that fits the screen (the test's
// server is 1280 x 1024: scale 4), centred on black.
Picture expected_screen(const Picture& at_scale_4, int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(static_cast<size_t>(width) * height, Rgb{0, 0, 0});
    const int x0 = (width - at_scale_4.width) / 2, y0 = (height - at_scale_4.height) / 2;
    for (int y = 0; y < at_scale_4.height; ++y)
        for (int x = 0; x < at_scale_4.width; ++x)
            p.pixels[static_cast<size_t>(y0 + y) * width + x0 + x] = at_scale_4.at(x, y);
    return p;
}

// Started on the whole screen, then F7 and Alt+Enter back and forth; after
// the first key nobody gives the emulator the focus again, so each switch
// has kept the keyboard.
TEST(WholeScreen, LargestScaleCentredOnBlackAndKeysSwitchBackAndForth) {
    WindowSession session(fixture_dir(4));
    if (!session.available) GTEST_SKIP() << session.why_not;
    ASSERT_TRUE(session.start({"ORVANE_FULLSCREEN=1", "ORVANE_SCALE=2"})) << session.report(name_of_test());
    const Picture screen = expected_screen(expected_window(4, 4, false), 1280, 1024);
    const Picture window = expected_window(4, 2, false);
    ASSERT_TRUE(session.wait_for([&](const Picture& p) { return p == screen; }))
        << differences(session.last, screen) << "\n" << session.report(name_of_test());
    const struct {
        const char* modifier;
        const char* key;
        const Picture& shows;
    } switches[] = {{nullptr, "F7", window}, {"Alt_L", "Return", screen}, {"Alt_R", "Return", window},
                    {nullptr, "F7", screen}};
    // Each press once: another would switch back if this one is only slow,
    // and after the first a press that goes unseen is the fault looked for.
    for (const auto& s : switches) {
        if (s.modifier)
            ASSERT_TRUE(session.press_with(s.modifier, s.key)) << s.modifier;
        else
            ASSERT_TRUE(session.press(s.key));
        EXPECT_TRUE(session.wait_for([&](const Picture& p) { return p == s.shows; }))
            << (s.modifier ? std::string(s.modifier) + "+" : std::string()) << s.key << ": "
            << differences(session.last, s.shows) << "\n" << session.report(name_of_test());
        session.stop_focusing();
    }
    EXPECT_EQ(session.quit(), 0);
}

}  // namespace
}  // namespace orvane::test
