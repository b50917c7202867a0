// Host key changes as Allegro reports them, turned into the bytes a PC
// keyboard sends and followed through the decoder.
#include <gtest/gtest.h>

#include <allegro.h>

#include <string>
#include <utility>
#include <vector>

#include "host/keyboard_host.h"
#include "sam/frame.h"
#include "sam/keyboard.h"
#include "host/keycapture.h"

namespace orvane {
namespace {

using Delivered = std::vector<std::pair<int, int>>;
Delivered delivered;
void record(int32_t code, int32_t pressed) { delivered.emplace_back(code, pressed); }

class HostKeys : public ::testing::Test {
protected:
    void SetUp() override {
        saved = key_callback;
        prefix_state = 0;
        last_code = 0;
        delivered.clear();
        clear_machine_keys();
    }
    void TearDown() override {
        key_callback = saved;
        clear_machine_keys();
    }
    static void clear_machine_keys() {
        for (auto& row : key_matrix) row.store(0xFF);
        shift_held = 0;
        frame_event.store(EVENT_NONE);
        load_pending.store(0);
        reset_pending.store(0);
    }
    static void press(int key) { host_key_change(key); }
    static void release(int key) { host_key_change(key | 0x80); }
    KeyCallback saved = nullptr;
};

struct SentCase {
    const char* name;
    int key;
    Delivered on_press, on_release;
};

class HostKeyCodes : public HostKeys, public ::testing::WithParamInterface<SentCase> {};

TEST_P(HostKeyCodes, DecodeAsThePcKey) {
    key_callback = record;
    press(GetParam().key);
    EXPECT_EQ(delivered, GetParam().on_press);
    delivered.clear();
    release(GetParam().key);
    EXPECT_EQ(delivered, GetParam().on_release);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HostKeyCodes,
    ::testing::Values(SentCase{"a", KEY_A, {{0x1E, 1}}, {{0x1E, 0}}}, SentCase{"m", KEY_M, {{0x32, 1}}, {{0x32, 0}}},
                      SentCase{"zero", KEY_0, {{0x0B, 1}}, {{0x0B, 0}}},
                      SentCase{"f11", KEY_F11, {{87, 1}}, {{87, 0}}},
                      SentCase{"keypad_8", KEY_8_PAD, {{0x48, 1}}, {{0x48, 0}}},
                      SentCase{"cursor_up", KEY_UP, {{103, 1}}, {{103, 0}}},
                      SentCase{"keypad_point", KEY_DEL_PAD, {{0x53, 1}}, {{0x53, 0}}},
                      SentCase{"delete", KEY_DEL, {{111, 1}}, {{111, 0}}},
                      SentCase{"keypad_enter", KEY_ENTER_PAD, {{96, 1}}, {{96, 0}}},
                      SentCase{"keypad_slash", KEY_SLASH_PAD, {{98, 1}}, {{98, 0}}},
                      SentCase{"right_ctrl", KEY_RCONTROL, {{97, 1}}, {{97, 0}}},
                      SentCase{"alt_gr", KEY_ALTGR, {{100, 1}}, {{100, 0}}},
                      SentCase{"left_windows", KEY_LWIN, {{112, 1}}, {{112, 0}}},
                      SentCase{"menu", KEY_MENU, {{114, 1}}, {{114, 0}}},
                      SentCase{"extra_102nd_key", KEY_BACKSLASH2, {{0x56, 1}}, {{0x56, 0}}},
                      SentCase{"print_screen", KEY_PRTSCR, {{120, 1}, {99, 1}}, {{99, 0}, {120, 0}}},
                      SentCase{"pause_sends_nothing", KEY_PAUSE, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every key of a 105-key keyboard but Pause reaches the decoder as a press
// and a release.
TEST_F(HostKeys, EveryKeyOfAFullKeyboardIsSent) {
    std::vector<int> keys;
    for (int k = KEY_A; k <= KEY_9; ++k) keys.push_back(k);
    for (int k = KEY_0_PAD; k <= KEY_9_PAD; ++k) keys.push_back(k);
    for (int k = KEY_F1; k <= KEY_F12; ++k) keys.push_back(k);
    for (int k = KEY_ESC; k <= KEY_PRTSCR; ++k) keys.push_back(k);
    for (int k = KEY_LSHIFT; k <= KEY_CAPSLOCK; ++k) keys.push_back(k);
    EXPECT_EQ(keys.size(), 104u) << "105 keys less Pause";
    key_callback = record;
    for (int k : keys) {
        delivered.clear();
        last_code = 0xFF;
        press(k);
        ASSERT_FALSE(delivered.empty()) << "key " << k;
        EXPECT_EQ(delivered.back().second, 1) << "key " << k;
        release(k);
        EXPECT_EQ(delivered.back().second, 0) << "key " << k;
        EXPECT_EQ(prefix_state, 0) << "key " << k;
    }
}

TEST_F(HostKeys, KeysReachTheMatrix) {
    key_callback = key_event;
    press(KEY_A);
    EXPECT_EQ(key_matrix[1].load(), 0xFE);
    press(KEY_UP);
    EXPECT_EQ(key_matrix[8].load(), 0xFD);
    press(KEY_8_PAD);
    EXPECT_EQ(key_matrix[2].load(), 0xBF) << "keypad 8 is F8, whatever the cursor key's byte";
    release(KEY_UP);
    release(KEY_A);
    release(KEY_8_PAD);
    for (int r = 0; r < KEY_ROWS; ++r) EXPECT_EQ(key_matrix[r].load(), 0xFF) << r;

    press(KEY_RSHIFT);
    press(KEY_COLON);
    EXPECT_EQ(key_matrix[0].load(), 0xFF) << "SHIFT lifted";
    EXPECT_EQ(key_matrix[6].load(), 0xBF) << "COLON";
    release(KEY_COLON);
    release(KEY_RSHIFT);
    press(KEY_RCONTROL);
    EXPECT_EQ(key_matrix[8].load(), 0xFE) << "CNTRL";
    release(KEY_RCONTROL);
    press(KEY_ALTGR);
    EXPECT_EQ(key_matrix[6].load(), 0x7F) << "EDIT";
    release(KEY_ALTGR);
    press(KEY_PRTSCR);
    release(KEY_PRTSCR);
    for (int r = 0; r < KEY_ROWS; ++r) EXPECT_EQ(key_matrix[r].load(), 0xFF) << r;

    press(KEY_F12);
    EXPECT_EQ(frame_event.load(), EVENT_NMI);
    release(KEY_F12);
}

// A key the host repeats while it is held gives one press.
TEST_F(HostKeys, HostRepeatsAreDropped) {
    key_callback = record;
    for (int i = 0; i < 4; ++i) press(KEY_LEFT);
    release(KEY_LEFT);
    EXPECT_EQ(delivered, (Delivered{{105, 1}, {105, 0}}));
}

}  // namespace
}  // namespace orvane
