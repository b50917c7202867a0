// The capture on a real window: a key typed on the host (through the X test
// extension) reaches the emulated matrix, also after a reset, and after the capture is removed
// Allegro's keyboard driver is gone again.
#include <gtest/gtest.h>

#include <allegro.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "../sam/xvfb_display.h"
#include "host/keyboard_host.h"
#include "sam/keyboard.h"
#include "sam/keycapture.h"
#include "video/screen.h"

namespace orvane {
namespace {

using namespace std::chrono;

bool wait_for_row(int row, uint8_t value) {
    const auto deadline = steady_clock::now() + seconds(10);
    while (key_matrix[row].load() != value) {
        if (steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

bool xdotool(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0; }

TEST(KeyboardCapture, TypedKeyReachesTheMatrix) {
    if (!test::ensure_display()) GTEST_SKIP() << "no display and no Xvfb to start one";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    display_init();
    for (auto& row : key_matrix) row.store(0xFF);
    shift_held = 0;
    install_keyboard(key_event);
    ASSERT_EQ(keyboard_lowlevel_callback, host_key_change);
    ASSERT_TRUE(xdotool("search --sync --name '^Orvane$' windowfocus --sync")) << "the window takes the focus";

    for (const char* key : {"a", "Up"}) {
        // The second key comes after the graphics mode was set again, as
        // every machine reset does.
        if (key[1]) {
            display_init();
            ASSERT_TRUE(xdotool("search --sync --name '^Orvane$' windowfocus --sync"));
        }
        const int row = key[1] ? 8 : 1;
        const uint8_t down = key[1] ? 0xFD : 0xFE;
        ASSERT_TRUE(xdotool(std::string("keydown ") + key));
        const auto pressed_at = steady_clock::now();
        EXPECT_TRUE(wait_for_row(row, down)) << key << " pressed";
        std::this_thread::sleep_until(pressed_at + milliseconds(80));
        ASSERT_TRUE(xdotool(std::string("keyup ") + key));
        EXPECT_TRUE(wait_for_row(row, 0xFF)) << key << " released";
    }

    remove_keyboard();
    EXPECT_EQ(keyboard_driver, nullptr);
    EXPECT_EQ(keyboard_lowlevel_callback, nullptr);
}

}  // namespace
}  // namespace orvane
