// The capture on a real window: a key typed on the host (through the X test
// extension) reaches the emulated matrix, also after a switch to the whole
// screen and back with nobody giving the window the focus again, and after the
// capture is removed Allegro's keyboard driver is gone again.
#include <gtest/gtest.h>

#include <allegro.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/display.h"
#include "host/keyboard_host.h"
#include "host/keycapture.h"
#include "polling.h"
#include "sam/keyboard.h"
#include "x_client.h"
#include "x_server.h"

namespace orvane {
namespace {

using namespace std::chrono;

bool row_becomes(int row, uint8_t value) {
    return test::poll_until([&] { return key_matrix[row].load() == value; }, test::DEADLINE, milliseconds(5));
}

TEST(KeyboardCapture, TypedKeyReachesTheMatrix) {
    std::string why;
    if (!test::session_x_server(&why)) GTEST_SKIP() << why;
    test::XClient x;
    ASSERT_TRUE(x.open());
    if (!x.has_xtest()) GTEST_SKIP() << "the X server has no XTEST extension";
    ASSERT_EQ(display_init(), 0);
    for (auto& row : key_matrix) row.store(0xFF);
    shift_held = 0;
    install_keyboard(key_event);
    ASSERT_EQ(keyboard_lowlevel_callback, host_key_change);

    // The later keys come after the graphics mode was set again: the whole
    // screen, then the window once more; nobody gives either the focus.
    const struct {
        const char* key;
        int row;
        uint8_t down;
        bool switch_first;
    } keys[] = {{"a", 1, 0xFE, false}, {"Up", 8, 0xFD, true}, {"z", 0, 0xFD, true}};
    for (const auto& k : keys) {
        if (k.switch_first) {
            const int was = display_fullscreen;
            ASSERT_EQ(display_toggle_fullscreen(), 0);
            EXPECT_NE(display_fullscreen, was);
        } else {
            unsigned long window = 0;
            ASSERT_TRUE(test::poll_until([&] { return (window = x.find_window("Orvane")) != 0; })) << "the window";
            x.focus(window);
        }
        ASSERT_TRUE(x.key(k.key, true));
        const auto pressed_at = steady_clock::now();
        EXPECT_TRUE(row_becomes(k.row, k.down)) << k.key << " pressed";
        std::this_thread::sleep_until(pressed_at + milliseconds(80));
        ASSERT_TRUE(x.key(k.key, false));
        EXPECT_TRUE(row_becomes(k.row, 0xFF)) << k.key << " released";
    }

    remove_keyboard();
    EXPECT_EQ(keyboard_driver, nullptr);
    EXPECT_EQ(keyboard_lowlevel_callback, nullptr);
}

}  // namespace
}  // namespace orvane
