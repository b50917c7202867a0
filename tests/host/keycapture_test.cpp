// Decoding of scancode set 1: prefixes, dropped repeats, the controller's own
// bytes, and the installation of the receiver.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sam/keyboard.h"
#include "host/keycapture.h"

namespace orvane {
namespace {

using Delivered = std::vector<std::pair<int, int>>;

// What the usual receiver got, in order, as pairs of a code and 1 for down or 0 for up.
Delivered delivered;
void record(int32_t code, int32_t pressed) { delivered.emplace_back(code, pressed); }

// A second log, so that a test can tell which of two receivers a byte went to.
Delivered other_delivered;
void record_other(int32_t code, int32_t pressed) { other_delivered.emplace_back(code, pressed); }

// Starts each test with no prefix pending, no last byte and record as the receiver, set directly
// without install_keyboard. TearDown clears the decoder again, since its state is global and would
// reach the next test.
class Decoder : public ::testing::Test {
protected:
    void SetUp() override {
        prefix_state = 0;
        last_code = 0;
        saved = key_callback;
        key_callback = record;
        delivered.clear();
        other_delivered.clear();
    }
    void TearDown() override {
        key_callback = saved;
        prefix_state = 0;
        last_code = 0;
    }
    KeyCallback saved = nullptr;
};

// Bytes to feed in, the calls they must cause, and the prefix still pending afterwards: 0 for
// none, 1 after E0, 2 after E1.
struct DecodeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    Delivered expected;
    int prefix_after;
};

class DecodeBytes : public Decoder, public ::testing::WithParamInterface<DecodeCase> {};

// The bytes go in one at a time, as the decoder keeps what it needs between calls in prefix_state
// and last_code.
TEST_P(DecodeBytes, Delivers) {
    for (uint8_t b : GetParam().bytes) decode_scancode(b);
    EXPECT_EQ(delivered, GetParam().expected);
    EXPECT_EQ(prefix_state, GetParam().prefix_after);
}

// Bit 7 marks a release and the other seven bits are the code, so 9E releases 1E and FA counts as
// a release of 7A. After E0 the code is looked up: 48 gives 103, and 10, which has no entry, gives
// 0. A second E0 is taken as such a code, a release of 0. The byte after E1 gives a press of 1E
// whether it is 1D or 9D.
INSTANTIATE_TEST_SUITE_P(
    Scancodes, DecodeBytes,
    ::testing::Values(
        DecodeCase{"held_key_repeats_once", {0x1E, 0x1E, 0x1E, 0x1E, 0x9E}, {{0x1E, 1}, {0x1E, 0}}, 0},
        DecodeCase{"make_make_delivered_once", {0x10, 0x10, 0x90}, {{0x10, 1}, {0x10, 0}}, 0},
        DecodeCase{"cursor_up", {0xE0, 0x48, 0xE0, 0xC8}, {{103, 1}, {103, 0}}, 0},
        DecodeCase{"keypad_8", {0x48, 0xC8}, {{72, 1}, {72, 0}}, 0},
        DecodeCase{"cursor_up_repeats_once", {0xE0, 0x48, 0xE0, 0x48, 0xE0, 0x48, 0xE0, 0xC8}, {{103, 1}, {103, 0}}, 0},
        DecodeCase{"keypad_8_then_cursor_up", {0x48, 0xE0, 0x48}, {{72, 1}, {103, 1}}, 0},
        DecodeCase{"added_shift_before_cursor_key", {0xE0, 0x2A, 0xE0, 0x48}, {{120, 1}, {103, 1}}, 0},
        DecodeCase{"right_ctrl_and_alt", {0xE0, 0x1D, 0xE0, 0x38, 0xE0, 0x9D}, {{97, 1}, {100, 1}, {97, 0}}, 0},
        DecodeCase{"windows_and_menu_keys", {0xE0, 0x5B, 0xE0, 0x5C, 0xE0, 0x5D}, {{112, 1}, {113, 1}, {114, 1}}, 0},
        DecodeCase{"e0_without_entry_is_code_0", {0x1E, 0xE0, 0x10, 0xE0, 0x90}, {{0x1E, 1}, {0, 1}, {0, 0}}, 0},
        DecodeCase{"lone_e0", {0xE0}, {}, 1},
        DecodeCase{"lone_e1", {0xE1}, {}, 2},
        DecodeCase{"byte_after_e1_ends_the_prefix", {0xE1, 0x1D, 0x45}, {{0x1E, 1}, {0x45, 1}}, 0},
        DecodeCase{"pause_sequence", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {{0x1E, 1}, {0x45, 1}, {0x1E, 1}, {0x45, 0}}, 0},
        DecodeCase{"e0_after_e0_is_a_code", {0xE0, 0xE0, 0x48}, {{0, 0}, {72, 1}}, 0},
        DecodeCase{"controller_bytes", {0xFA, 0xFE, 0xFF, 0x00}, {{0x7A, 0}, {0x7E, 0}, {0x7F, 0}, {0x00, 1}}, 0},
        DecodeCase{"self_test_passed_is_left_shift_release", {0x2A, 0xAA}, {{0x2A, 1}, {0x2A, 0}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The byte AA is 2A with bit 7 set, so it must act as left Shift let go, both in the matrix and in
// shift_held.
TEST_F(Decoder, ControllerSelfTestByteReleasesShift) {
    // The fixture resets the decoder but not the matrix, so the rows are set to all up here.
    for (auto& row : key_matrix) row.store(0xFF);
    key_callback = key_event;
    decode_scancode(0x2A);
    EXPECT_EQ(key_matrix[0].load() & 1, 0);
    EXPECT_EQ(shift_held, 1);
    decode_scancode(0xAA);
    EXPECT_EQ(key_matrix[0].load(), 0xFF);
    EXPECT_EQ(shift_held, 0);
}

TEST_F(Decoder, SecondInstallKeepsFirstReceiver) {
    // Ends any installation still in force, so the second call meets a keyboard that is not
    // installed.
    remove_keyboard();
    remove_keyboard();  // nothing installed: nothing happens
    EXPECT_EQ(keyboard_installed, 0);
    install_keyboard(record);
    // An installation already in force wins: this call must change neither the receiver nor
    // keyboard_installed.
    install_keyboard(record_other);
    EXPECT_EQ(keyboard_installed, 1);
    EXPECT_EQ(key_callback, record);
    decode_scancode(0x1E);
    EXPECT_EQ(delivered, (Delivered{{0x1E, 1}}));
    EXPECT_TRUE(other_delivered.empty());
    remove_keyboard();
    EXPECT_EQ(keyboard_installed, 0);
    // The decoder's state carries over into the next installation.
    install_keyboard(record_other);
    EXPECT_EQ(key_callback, record_other);
    // last_code is still 1E from the first receiver's press, so this byte is dropped as a repeat
    // and the new receiver gets only the release that follows.
    decode_scancode(0x1E);
    decode_scancode(0x9E);
    EXPECT_EQ(other_delivered, (Delivered{{0x1E, 0}}));
    // Leaves nothing installed for the tests that run after this one.
    remove_keyboard();
}

}  // namespace
}  // namespace orvane
