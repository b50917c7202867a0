// The capture on a real window: a key typed on the host (through the X test
// extension) reaches the emulated matrix, also after a reset, and after the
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

    for (const char* key : {"a", "Up"}) {
        // The second key comes after the graphics mode was set again, as
        // every machine reset does.
        if (key[1]) {
            ASSERT_EQ(display_init(), 0);
        }
        unsigned long window = 0;
        ASSERT_TRUE(test::poll_until([&] { return (window = x.find_window("Orvane")) != 0; })) << "the window";
        x.focus(window);
        const int row = key[1] ? 8 : 1;
        const uint8_t down = key[1] ? 0xFD : 0xFE;
        ASSERT_TRUE(x.key(key, true));
        const auto pressed_at = steady_clock::now();
        EXPECT_TRUE(row_becomes(row, down)) << key << " pressed";
        std::this_thread::sleep_until(pressed_at + milliseconds(80));
        ASSERT_TRUE(x.key(key, false));
        EXPECT_TRUE(row_becomes(row, 0xFF)) << key << " released";
    }

    remove_keyboard();
    EXPECT_EQ(keyboard_driver, nullptr);
    EXPECT_EQ(keyboard_lowlevel_callback, nullptr);
}

}  // namespace
}  // namespace orvane
