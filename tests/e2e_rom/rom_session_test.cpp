// The machine's own ROM in a real window: it boots to the copyright screen
// there, the same picture as a headless shot of it, and F10 through the X
// server ends the program with status 0. What
// the ROM does beyond that is run headless (tests/headless/rom_script_test).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "headless_session.h"
#include "machine_screen.h"
#include "polling.h"
#include "window_session.h"

namespace orvane::test {
namespace {

class RomSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (!machine_rom_at_hand()) GTEST_SKIP() << "the machine's ROM is not at " << machine_rom_dir();
        if (!m.available) GTEST_SKIP() << m.why_not;
        ASSERT_TRUE(m.start(environment)) << "the emulator's window appears\n" << m.why_not << report(m, name("start"));
        ASSERT_TRUE(m.wait_for(copyright_screen)) << "boot screen\n" << report(m, name("boot"));
    }

    static std::string name(const std::string& step) {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + step;
    }

    WindowSession m{machine_rom_dir()};
    // Settings for the emulator beyond the session's own.
    std::vector<std::string> environment;
};

TEST_F(RomSession, BootShowsOnlyTheCopyrightLinesAtTheFootOfTheScreen) {
    // The two lines sit in the last two character rows, nine pixels apart,
    // below the ROM's rainbow (the set-up waits for both).
    expect_only_copyright_lines(read_text(m.last));
}

class RomAtScaleOne : public RomSession {
protected:
    RomAtScaleOne() { environment = {"ORVANE_SCALE=1"}; }
};

// The two faces show one picture: the window at scale 1 once it shows the
// copyright screen, and a headless run's shot of that screen, pixel for
// pixel (within the X server's rounding of the host palette).
TEST_F(RomAtScaleOne, WindowShowsWhatAHeadlessShotHolds) {
    HeadlessSession h{machine_rom_dir()};
    ASSERT_EQ(h.why_not, "");
    const Exit e = h.run("wait 150\nshot boot.png\n");
    ASSERT_TRUE(e.with_status(0)) << h.report(e);
    const Picture shot = h.shot("boot.png");
    ASSERT_EQ(m.last.width, shot.width);
    ASSERT_EQ(m.last.height, shot.height);
    int differ = 0;
    for (size_t i = 0; i < shot.pixels.size(); ++i) {
        const Rgb a = shot.pixels[i], b = m.last.pixels[i];
        differ += std::abs(a.r - b.r) > 4 || std::abs(a.g - b.g) > 4 || std::abs(a.b - b.b) > 4;
    }
    EXPECT_EQ(differ, 0) << report(m, name("window"));
}

TEST_F(RomSession, QuitKeyEndsWithStatusZeroAndTheBanner) {
    m.press("F10");
    EXPECT_EQ(m.wait_exit(), 0) << m.out() << m.err();
    EXPECT_NE(m.out().find(" Orvane v0.00"), std::string::npos) << m.out();
    EXPECT_EQ(m.out().find("Error no."), std::string::npos) << m.out();
}

}  // namespace
}  // namespace orvane::test
