// The emulator on its own firmware, end to end: the test card in the real
// window at its places and scales, the key map lighting the keys typed, the
// printer line, the mode 3 picture, the reset, and F10 ending the program
// with status 0 and the banner.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "printer_fixture.h"
#include "window_session.h"

namespace orvane::test {
namespace {

using namespace std::chrono;
using Clock = steady_clock;

// The firmware's CLUT, on the host's 0-63 scale.
struct Colour {
    int r, g, b;
};
constexpr Colour clut[16] = {
    {0, 0, 0},   {0, 0, 48},   {48, 0, 0},   {56, 56, 56}, {48, 0, 48}, {0, 48, 0},   {0, 48, 48}, {48, 48, 0},
    {8, 8, 8},   {32, 32, 32}, {0, 0, 32},   {32, 0, 0},   {0, 32, 0},  {56, 24, 8},  {8, 56, 8},  {8, 8, 56},
};
constexpr int BORDER = 15;
constexpr int KEY_UP = 9;
constexpr int KEY_DOWN = 7;
// The eight bars of the card, left to right, and the four of the mode 3
// picture.
constexpr int card_bars[8] = {3, 7, 6, 5, 4, 2, 1, 0};
constexpr int mode3_bars[4] = {0, 1, 2, 3};

// Places on the 320 x 200 PC screen; the machine's display is at (32, 4).
constexpr int DX = 32, DY = 4;

bool is(Rgb got, int entry) { return looks_like(got, clut[entry].r, clut[entry].g, clut[entry].b); }

// A pixel of the PC screen: every window pixel of its scale x scale block
// must show it, so the picture sits exactly at its place.
struct Probe {
    int scale;
    const Picture& p;
    bool block_is(int x, int y, int entry, std::string* why = nullptr) const {
        for (int wy : {y * scale, y * scale + scale - 1})
            for (int wx : {x * scale, x * scale + scale - 1})
                if (wx >= p.width || wy >= p.height || !is(p.at(wx, wy), entry)) {
                    if (why)
                        *why += "PC pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                                (wx < p.width && wy < p.height ? to_string(p.at(wx, wy)) : "outside") +
                                ", not CLUT " + std::to_string(entry) + "\n";
                    return false;
                }
        return true;
    }
};

// The test card in the window: the border around the 256 x 192 display, the
// bars and the colour strip, each at its place.
bool card_shown(const Picture& p, int scale, std::string* why = nullptr) {
    if (p.width != 320 * scale || p.height != 200 * scale) {
        if (why) *why += "window " + std::to_string(p.width) + "x" + std::to_string(p.height) + "\n";
        return false;
    }
    Probe at{scale, p};
    bool ok = true;
    const int border_points[][2] = {{0, 0}, {31, 100}, {288, 100}, {319, 199}, {160, 3}, {160, 196}, {31, 3}};
    for (auto& b : border_points) ok &= at.block_is(b[0], b[1], BORDER, why);
    for (int i = 0; i < 8; ++i) ok &= at.block_is(DX + 16 + 32 * i, DY + 48, card_bars[i], why);
    for (int e = 0; e < 16; ++e) ok &= at.block_is(DX + 8 + 16 * e, DY + 90, e, why);
    // The display's edges: bars from x 32 to 287, the first one from line 16.
    ok &= at.block_is(DX, DY + 16, card_bars[0], why) && at.block_is(DX - 1, DY + 16, BORDER, why);
    ok &= at.block_is(DX + 255, DY + 16, card_bars[7], why) && at.block_is(DX + 256, DY + 16, BORDER, why);
    ok &= at.block_is(DX + 16, DY + 15, 0, why) && at.block_is(DX + 16, DY - 1, BORDER, why);
    ok &= at.block_is(DX + 250, DY + 191, 0, why) && at.block_is(DX + 250, DY + 192, BORDER, why);
    return ok;
}

bool mode3_shown(const Picture& p, int scale) {
    Probe at{scale, p};
    bool ok = at.block_is(0, 0, BORDER) && at.block_is(DX - 1, 100, BORDER);
    for (int i = 0; i < 4; ++i) ok &= at.block_is(DX + 32 + 64 * i, DY + 88, mode3_bars[i]);
    return ok;
}

// The key map: row r, bit k is a cell at (96 + 16k, 124 + 6r) of the display.
Rgb key_cell(const Picture& p, int scale, int row, int bit) {
    return p.at((DX + 96 + 16 * bit + 6) * scale, (DY + 124 + 6 * row + 2) * scale);
}

// Exactly the keys given are shown down; all the others up.
bool keys_shown(const Picture& p, int scale, const std::vector<std::pair<int, int>>& down) {
    for (int row = 0; row < 9; ++row)
        for (int bit = 0; bit < (row == 8 ? 5 : 8); ++bit) {
            bool want_down = false;
            for (auto [r, b] : down) want_down |= r == row && b == bit;
            if (!is(key_cell(p, scale, row, bit), want_down ? KEY_DOWN : KEY_UP)) return false;
        }
    return true;
}

// The frame counter's digits, as pixels.
std::vector<int> counter_pixels(const Picture& p, int scale) {
    std::vector<int> v;
    for (int y = DY + 100; y < DY + 108; ++y)
        for (int x = DX + 64; x < DX + 104; ++x) v.push_back(p.at(x * scale, y * scale).g);
    return v;
}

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
    EXPECT_TRUE(wait_for_file(printer, printed, [](const std::string& text) { return count_lines(text) >= 1; }))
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

// P prints one line a press, through the printer ports into ORVANE_PRINTER.
TEST_F(TestCard, PPrintsALineAPress) {
    ASSERT_NO_FATAL_FAILURE(start({}, 2));
    std::string printed;
    for (size_t want = 1; want <= 2; ++want) {
        // The firmware prints when it sees P go down: a press it saw is one
        // the key map showed, and the key map shows all keys up again before
        // the next press.
        ASSERT_TRUE(session.wait_for([&](const Picture& p) { return keys_shown(p, 2, {}); }))
            << session.report(name_of_test());
        ASSERT_TRUE(press_seen("p", 5, 0)) << session.report(name_of_test());
        ASSERT_TRUE(wait_for_file(session.printer_file(), printed,
                                  [&](const std::string& text) { return count_lines(text) >= want; }))
            << '"' << printed << "\"\n"
            << session.report(name_of_test());
        ASSERT_EQ(count_lines(printed), want) << '"' << printed << '"';
    }
    quit();
    const std::string text = session.file(session.printer_file());
    const std::regex line("ORVANE TEST CARD - FRAME ([0-9]{5})\r\n");
    std::vector<int> frames;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        frames.push_back(std::stoi((*it)[1]));
    ASSERT_EQ(frames.size(), 2u) << '"' << text << '"';
    EXPECT_LT(frames[0], frames[1]) << text;
    EXPECT_EQ(text.size(), 2 * std::string("ORVANE TEST CARD - FRAME 00000\r\n").size()) << text;
}

// A printer file that cannot be opened: one message on standard error, the
// firmware gives the line up, and the card runs on.
TEST_F(TestCard, PrinterThatCannotBeOpenedLeavesTheCardRunning) {
    ASSERT_NO_FATAL_FAILURE(start({"ORVANE_PRINTER=" + session.dir.file("no-such-dir/printer.out")}, 2));
    ASSERT_TRUE(press_seen("p", 5, 0)) << session.report(name_of_test());
    ASSERT_TRUE(session.wait_for([&](const Picture& p) { return keys_shown(p, 2, {}); }));
    const std::vector<int> before = counter_pixels(session.last, 2);
    EXPECT_TRUE(session.wait_for([&](const Picture& p) { return counter_pixels(p, 2) != before; }))
        << "the frame counter stopped\n"
        << session.report(name_of_test());
    quit();
    const std::string err = session.err();
    EXPECT_NE(err.find("orvane: printer: cannot open"), std::string::npos) << err;
}

// M switches to the mode 3 picture and back; a reset (F11) brings the card
// back in mode 4 whatever was showing.
TEST_F(TestCard, MSwitchesToModeThreeAndBack) {
    const int scale = 2;
    ASSERT_NO_FATAL_FAILURE(start({}, scale));
    for (const bool want_mode3 : {true, false, true}) {
        EXPECT_TRUE(press_until("m", [&](const Picture& p) {
            return want_mode3 ? mode3_shown(p, scale) : card_shown(p, scale);
        })) << (want_mode3 ? "no mode 3 picture" : "no test card")
            << "\n"
            << session.report(name_of_test());
    }
    EXPECT_TRUE(press_until("F11", [&](const Picture& p) { return card_shown(p, scale); }))
        << "no test card after the reset\n"
        << session.report(name_of_test());
    quit();
}

}  // namespace
}  // namespace orvane::test
