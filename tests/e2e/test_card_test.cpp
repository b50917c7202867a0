// The emulator on its own firmware in a real window: the test card at its
// places and scales, the key map lighting the keys typed on the X server's
// keyboard, and F10 ending the program with status 0 and the banner. The
// printer line, the mode 3 picture and the reset are run headless
// (tests/headless/runner_test).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_card.h"
#include "window_session.h"

namespace orvane::test {
namespace {

using namespace std::chrono;
using Clock = steady_clock;

class TestCard : public ::testing::Test {
protected:
    void SetUp() override {
        if (!session.available) GTEST_SKIP() << session.why_not;
    }
    void start(const std::vector<std::string>& environment, int scale) {
        ASSERT_TRUE(session.start(environment)) << "the window did not appear\n" << session.report(name_of_test());
        std::string why;
        const bool shown = session.wait_for([&](const Picture& p) { return card_shown(p, scale); });
        if (!shown) card_shown(session.last, scale, &why);
        ASSERT_TRUE(shown) << "no test card in the window:\n" << why << session.report(name_of_test());
    }
    // F10 ends the program: status 0, and the banner on standard output.
    void quit() {
        EXPECT_EQ(session.quit(), 0) << session.report(name_of_test());
        EXPECT_NE(session.out().find(" Orvane v0.00"), std::string::npos) << session.out();
    }
    // Presses a key until the key map shows it down, and only it, while it
    // is held: a person presses again when a press went unseen.
    bool press_seen(const char* x_key, int row, int bit, int scale = 2) {
        const auto end = Clock::now() + DEADLINE;
        while (Clock::now() < end)
            if (session.press(x_key, milliseconds(90),
                              [&](const Picture& p) { return keys_shown(p, scale, {{row, bit}}); }))
                return true;
        return false;
    }
    // Presses a key until the window shows what it should bring. A press
    // the machine missed (a loaded host may not run a frame while the key
    // is down) leaves the picture as it was, and a person presses again;
    // the window is watched all the time, so a late effect is seen too.
    bool press_until(const char* x_key, const std::function<bool(const Picture&)>& check) {
        const auto end = Clock::now() + DEADLINE;
        while (Clock::now() < end) {
            session.press(x_key);
            if (session.wait_for(check, seconds(5))) return true;
        }
        return false;
    }
    WindowSession session{project_firmware_dir()};
};

struct WindowCase {
    const char* name;
    const char* setting;  // ORVANE_SCALE's value, or null for none
    int scale;
    bool complaint;  // a message on standard error
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class TestCardWindow : public TestCard, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(TestCardWindow, ShowsTheCardAtItsPlacesAndCountsFrames) {
    const WindowCase& c = GetParam();
    std::vector<std::string> env;
    if (c.setting) env.push_back(std::string("ORVANE_SCALE=") + c.setting);
    ASSERT_NO_FATAL_FAILURE(start(env, c.scale));
    EXPECT_TRUE(keys_shown(session.last, c.scale, {})) << session.report(name_of_test());
    const std::vector<int> before = counter_pixels(session.last, c.scale);
    EXPECT_TRUE(session.wait_for([&](const Picture& p) { return counter_pixels(p, c.scale) != before; }))
        << "the frame counter does not move\n"
        << session.report(name_of_test());
    quit();
    const std::string err = session.err();
    if (c.complaint)
        EXPECT_NE(err.find("ORVANE_SCALE=\"" + std::string(c.setting) + "\" is not a whole number from 1 to 6; using 2"),
                  std::string::npos)
            << err;
    else
        EXPECT_EQ(err.find("ORVANE_SCALE"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Scales, TestCardWindow,
                         ::testing::Values(WindowCase{"One", "1", 1, false}, WindowCase{"Default", nullptr, 2, false},
                                           WindowCase{"Three", "3", 3, false}, WindowCase{"Bad", "seven", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* x_key;
    int row, bit;
};

// Keys of the three ways the firmware reads the matrix: bits 0-4 through
// port 254, bits 5-7 through the status port, and row 8 with the high
// address byte all ones.
const KeyCase key_cases[] = {
    {"a", 1, 0}, {"z", 0, 1},      {"b", 7, 4},     {"0", 4, 0},      {"space", 7, 0},
    {"Return", 6, 0}, {"Shift_L", 0, 0}, {"Escape", 3, 5}, {"BackSpace", 4, 7}, {"Up", 8, 1}, {"Right", 8, 4},
};

TEST_F(TestCard, KeysHeldDownLightInTheKeyMap) {
    const int scale = 2;
    ASSERT_NO_FATAL_FAILURE(start({}, scale));
    for (const KeyCase& k : key_cases) {
        EXPECT_TRUE(press_seen(k.x_key, k.row, k.bit)) << k.x_key << " is not shown down at row " << k.row << " bit " << k.bit << "\n"
                          << session.report(name_of_test());
        EXPECT_TRUE(session.wait_for([&](const Picture& p) { return keys_shown(p, scale, {}); }))
            << k.x_key << " is still shown down after its release\n"
            << session.report(name_of_test());
    }
    quit();
}

}  // namespace
}  // namespace orvane::test
