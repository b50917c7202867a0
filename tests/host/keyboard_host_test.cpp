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
// The calls the receiver got, in order, each as a code and 1 for a press or 0 for a release.
Delivered delivered;
void record(int32_t code, int32_t pressed) { delivered.emplace_back(code, pressed); }

// The decoder's state, the receiver, the key matrix and the requests are globals that outlive a
// test, so each test starts from cleared ones and puts the receiver back at its end.
class HostKeys : public ::testing::Test {
protected:
    void SetUp() override {
        saved = key_callback;
        // A prefix left over would change the meaning of the first byte, and a last_code equal to
        // that byte would drop it as a repeat.
        prefix_state = 0;
        last_code = 0;
        delivered.clear();
        clear_machine_keys();
    }
    void TearDown() override {
        key_callback = saved;
        clear_machine_keys();
    }
    // Lets go of what a test that delivers to key_event can leave behind: keys down in the matrix,
    // the count of held Shifts, and a request such as F12's.
    static void clear_machine_keys() {
        keyboard_clear();
        shift_held = 0;
        machine_requests.store(0);
    }
    static void press(int key) { host_key_change(key); }
    // Allegro reports a release as the key's number with bit 7 set; its key numbers stay below
    // 0x80, so the bit is free.
    static void release(int key) { host_key_change(key | 0x80); }
    KeyCallback saved = nullptr;
};

// A host key and what the receiver must get for it. Lists are used because a key can give several
// codes, as Print Screen does, or none, as Pause does.
struct SentCase {
    const char* name;
    int key;
    Delivered on_press, on_release;
};

// HostKeys is already a Test, so the parameter comes from WithParamInterface; TestWithParam would
// bring in a second Test base.
class HostKeyCodes : public HostKeys, public ::testing::WithParamInterface<SentCase> {};

TEST_P(HostKeyCodes, DecodeAsThePcKey) {
    key_callback = record;
    press(GetParam().key);
    EXPECT_EQ(delivered, GetParam().on_press);
    // Emptied between the two halves, so a release code sent too early or a late press shows up as
    // a mismatch.
    delivered.clear();
    release(GetParam().key);
    EXPECT_EQ(delivered, GetParam().on_release);
}

// Most keys send one code down and the same code up.
SentCase one_code(const char* name, int key, int code) { return {name, key, {{code, 1}}, {{code, 0}}}; }

// Cursor up must give 103 and keypad 8 0x48, though both use the byte 0x48 and differ only in the
// E0 prefix. Print Screen presses 120 and then 99, and lets them go in the reverse order.
INSTANTIATE_TEST_SUITE_P(
    Keys, HostKeyCodes,
    ::testing::Values(one_code("a", KEY_A, 0x1E), one_code("m", KEY_M, 0x32), one_code("zero", KEY_0, 0x0B),
                      one_code("f11", KEY_F11, 87), one_code("keypad_8", KEY_8_PAD, 0x48),
                      one_code("cursor_up", KEY_UP, 103), one_code("keypad_point", KEY_DEL_PAD, 0x53),
                      one_code("delete", KEY_DEL, 111), one_code("keypad_enter", KEY_ENTER_PAD, 96),
                      one_code("keypad_slash", KEY_SLASH_PAD, 98), one_code("right_ctrl", KEY_RCONTROL, 97),
                      one_code("alt_gr", KEY_ALTGR, 100), one_code("left_windows", KEY_LWIN, 112),
                      one_code("menu", KEY_MENU, 114), one_code("extra_102nd_key", KEY_BACKSLASH2, 0x56),
                      SentCase{"print_screen", KEY_PRTSCR, {{120, 1}, {99, 1}}, {{99, 0}, {120, 0}}},
                      SentCase{"pause_sends_nothing", KEY_PAUSE, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every key of a 105-key keyboard but Pause reaches the decoder as a press
// and a release.
TEST_F(HostKeys, EveryKeyOfAFullKeyboardIsSent) {
    // The runs follow the order of Allegro's key numbers: 36 letters and digits, 10 keypad digits,
    // 12 function keys, 34 from Esc to Print Screen and 12 from left Shift to Caps Lock make 104.
    // Pause comes right after Print Screen and is left out.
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
        // A value that neither a press byte, with bit 7 clear, nor the prefix E0 can equal, so no
        // key's first byte is dropped as a repeat.
        last_code = 0xFF;
        press(k);
        // back() on an empty vector is undefined, so the test stops here if nothing came.
        ASSERT_FALSE(delivered.empty()) << "key " << k;
        EXPECT_EQ(delivered.back().second, 1) << "key " << k;
        release(k);
        EXPECT_EQ(delivered.back().second, 0) << "key " << k;
        // A key that left a prefix open would make the next key's byte decode as something else.
        EXPECT_EQ(prefix_state, 0) << "key " << k;
    }
}

// A host key change (or none, for a second look), and what the matrix must
// show after it: one row's value, every row up, or nothing in particular.
constexpr int NO_KEY = -1;
// Both are negative, so they cannot be mistaken for a matrix row; the test checks a single row
// only when row is 0 or more.
constexpr int ALL_UP = -1, NO_CHECK = -2;
struct Change {
    int key;
    bool down;
    int row;
    // The whole row's byte, where a 0 bit is a key down: 0xFD is 1111 1101, so only bit 1 is down.
    // Unused when row is negative.
    uint8_t value;
    const char* what;
};

// The entries are one sequence, not separate cases: keys stay down until a later entry releases
// them. A, cursor up and keypad 8 are held together, and right Shift is still held when row 0 must
// read 0xFF, because COLON lifts the machine's SHIFT.
const Change changes[] = {
    {KEY_A, true, 1, 0xFE, "A"},
    {KEY_UP, true, 8, 0xFD, "cursor up"},
    {KEY_8_PAD, true, 2, 0xBF, "keypad 8 is F8, whatever the cursor key's byte"},
    {KEY_UP, false, NO_CHECK, 0, ""},
    {KEY_A, false, NO_CHECK, 0, ""},
    {KEY_8_PAD, false, ALL_UP, 0, "all three let go"},
    {KEY_RSHIFT, true, NO_CHECK, 0, ""},
    {KEY_COLON, true, 6, 0xBF, "COLON"},
    {NO_KEY, true, 0, 0xFF, "SHIFT lifted"},
    {KEY_COLON, false, NO_CHECK, 0, ""},
    {KEY_RSHIFT, false, NO_CHECK, 0, ""},
    {KEY_RCONTROL, true, 8, 0xFE, "CNTRL"},
    {KEY_RCONTROL, false, NO_CHECK, 0, ""},
    {KEY_ALTGR, true, 6, 0x7F, "EDIT"},
    {KEY_ALTGR, false, NO_CHECK, 0, ""},
    {KEY_PRTSCR, true, NO_CHECK, 0, ""},
    {KEY_PRTSCR, false, ALL_UP, 0, "Print Screen and the Shift codes around it leave nothing down"},
};

TEST_F(HostKeys, KeysReachTheMatrix) {
    key_callback = key_event;
    for (const Change& c : changes) {
        if (c.key != NO_KEY) {
            c.down ? press(c.key) : release(c.key);
        }
        if (c.row >= 0) {
            EXPECT_EQ(key_matrix[c.row].load(), c.value) << c.what;
        }
        // The row test is in the loop's condition, so the loop runs only for ALL_UP.
        for (int r = 0; c.row == ALL_UP && r < KEY_ROWS; ++r) EXPECT_EQ(key_matrix[r].load(), 0xFF) << c.what << ", row " << r;
    }
    // F12 is checked apart from the table because it shows in machine_requests. The exact
    // comparison also proves that no earlier key raised a request.
    press(KEY_F12);
    EXPECT_EQ(machine_requests.load(), REQUEST_NMI);
    release(KEY_F12);
}

// A key the host repeats while it is held gives one press.
TEST_F(HostKeys, HostRepeatsAreDropped) {
    key_callback = record;
    // Cursor left sends E0 before its code each time, so a repeat must be recognised even with the
    // prefix between two equal bytes.
    for (int i = 0; i < 4; ++i) press(KEY_LEFT);
    release(KEY_LEFT);
    // The parentheses keep the macro from taking the commas inside the braces as separators
    // between its arguments.
    EXPECT_EQ(delivered, (Delivered{{105, 1}, {105, 0}}));
}

}  // namespace
}  // namespace orvane
