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
    void start(const std::vector<std::string>& environment, int scale, const std::vector<std::string>& arguments = {}) {
        ASSERT_TRUE(session.start(environment, arguments))
            << "the window did not appear\n"
            << session.report(name_of_test());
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
    std::vector<std::string> arguments = {};
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class TestCardWindow : public TestCard, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(TestCardWindow, ShowsTheCardAtItsPlacesAndCountsFrames) {
    const WindowCase& c = GetParam();
    std::vector<std::string> env;
    if (c.setting) env.push_back(std::string("ORVANE_SCALE=") + c.setting);
    ASSERT_NO_FATAL_FAILURE(start(env, c.scale, c.arguments));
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
                                           WindowCase{"Three", "3", 3, false}, WindowCase{"Bad", "seven", 2, true},
                                           WindowCase{"Option", nullptr, 3, false, {"--scale", "3"}},
                                           WindowCase{"OptionOverVariable", "1", 3, false, {"--scale=3"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The options reach the modules and win over their variables: the printer
// file and the recording named on the command line are the ones written.
TEST_F(TestCard, PrinterAndWavOptionsWinOverTheirVariables) {
    const std::string printer = session.dir.file("chosen.out"), wav = session.dir.file("chosen.wav");
    const std::string unused_printer = session.dir.file("variable.out"), unused_wav = session.dir.file("variable.wav");
    ASSERT_NO_FATAL_FAILURE(start({"ORVANE_PRINTER=" + unused_printer, "ORVANE_WAV=" + unused_wav}, 2,
                                  {"--printer", printer, "--wav=" + wav}));
    ASSERT_TRUE(press_seen("p", 5, 0)) << session.report(name_of_test());
    std::string printed;
    EXPECT_TRUE(wait_for_file(printer, printed, [](const std::string& text) { return text.find('\n') != std::string::npos; }))
        << '"' << printed << "\"\n"
        << session.report(name_of_test());
    quit();
    EXPECT_EQ(session.file(wav).rfind("RIFF", 0), 0u) << "no recording in " << wav;
    EXPECT_TRUE(session.file(unused_printer).empty());
    EXPECT_TRUE(session.file(unused_wav).empty());
}

// --speed wins over ORVANE_SPEED: the machine starts flat out, so the first
// F4 brings it back to its own speed.
TEST_F(TestCard, SpeedOptionWinsOverItsVariable) {
    ASSERT_NO_FATAL_FAILURE(start({"ORVANE_SPEED=real"}, 2, {"--speed", "max"}));
    // A press the program missed (a loaded host) is pressed again.
    ASSERT_TRUE(poll_until([&] {
        session.press("F4");
        return poll_until([&] { return session.err().find("orvane: ") != std::string::npos; }, seconds(5));
    })) << session.report(name_of_test());
    EXPECT_EQ(session.err(), "orvane: real speed (F4 for max speed)\n");
    quit();
}

// A notice (here F6's) shows in a bar along the window's bottom edge for
// about two seconds, over the picture; then the picture is whole again.
bool notice_bar_shown(const Picture& p) {
    int dark = 0, white = 0;
    for (int y = p.height - 12; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const Rgb c = p.at(x, y);
            dark += c.r < 40 && c.g < 40 && c.b < 40;
            white += c.r > 240 && c.g > 240 && c.b > 240;
        }
    return dark > p.width * 6 && white > 20;
}

TEST_F(TestCard, NoticeShowsOverThePictureForAboutTwoSeconds) {
    ASSERT_NO_FATAL_FAILURE(start({}, 2));
    ASSERT_FALSE(notice_bar_shown(session.last));
    const auto pressed = Clock::now();
    ASSERT_TRUE(poll_until([&] {
        session.press("F6");
        return poll_until([&] { return session.err().find("orvane: sound muted") != std::string::npos; }, seconds(5));
    })) << session.report(name_of_test());
    ASSERT_TRUE(session.wait_for(notice_bar_shown)) << "no notice in the window\n" << session.report(name_of_test());
    EXPECT_FALSE(card_shown(session.last, 2)) << "the bar covers the bottom border";
    ASSERT_TRUE(session.wait_for([](const Picture& p) { return card_shown(p, 2) && !notice_bar_shown(p); }))
        << "the picture did not come back whole\n"
        << session.report(name_of_test());
    EXPECT_GE(Clock::now() - pressed, milliseconds(2000)) << "the notice went too soon";
    quit();
}

// Pause stops the machine where it is: the picture stays, the frame counter
// stands still, a notice says so; a second press lets it run on.
TEST_F(TestCard, PauseStopsTheMachineAndResumesIt) {
    ASSERT_NO_FATAL_FAILURE(start({}, 2));
    auto notice_seen = [&](const std::string& line) {
        return poll_until([&] { return session.err().find(line) != std::string::npos; }, seconds(5));
    };
    // A press the program missed (a loaded host) is pressed again.
    ASSERT_TRUE(poll_until([&] {
        session.press("Pause");
        return notice_seen("orvane: paused (Pause resumes)\n");
    })) << session.report(name_of_test());
    ASSERT_TRUE(session.wait_for([](const Picture& p) { return card_shown(p, 2); })) << session.report(name_of_test());
    const std::vector<int> still = counter_pixels(session.last, 2);
    // Fifty frames' time: the counter would have moved many times.
    const auto until = Clock::now() + seconds(1);
    while (Clock::now() < until) {
        ASSERT_TRUE(session.wait_for([](const Picture&) { return true; }));
        ASSERT_EQ(counter_pixels(session.last, 2), still) << "the counter moved while paused\n"
                                                          << session.report(name_of_test());
        EXPECT_TRUE(card_shown(session.last, 2)) << session.report(name_of_test());
    }
    EXPECT_EQ(session.err().find("orvane: running\n"), std::string::npos) << session.err();
    ASSERT_TRUE(poll_until([&] {
        session.press("Pause");
        return notice_seen("orvane: running\n");
    })) << session.report(name_of_test());
    EXPECT_TRUE(session.wait_for([&](const Picture& p) { return counter_pixels(p, 2) != still; }))
        << "the counter does not move again\n"
        << session.report(name_of_test());
    quit();
}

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
