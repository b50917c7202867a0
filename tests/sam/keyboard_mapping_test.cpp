// PC key changes on the emulated keyboard matrix: plain keys, the keys whose
// meaning follows PC Shift, and the emulator's own function keys.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sam/events.h"
#include "sam/keyboard.h"

namespace orvane {
namespace {

// Bits that are down (0) in a row; everything not listed reads released.
struct Down {
    // Index into the matrix, used unchecked by matrix_with, so it must stay below KEY_ROWS.
    int row;
    // A mask, not a bit number: 0x40 means bit 6. Several keys of one row can share an entry, as
    // the cursor keys do with 0x1E in row 8.
    uint8_t bits;
};

using Matrix = std::vector<uint8_t>;

// Copies the rows one at a time with atomic loads, so a test can keep the result as a "before"
// picture while later key events change the live matrix.
Matrix matrix_now() {
    Matrix m;
    for (auto& row : key_matrix) m.push_back(row.load());
    return m;
}

// Builds the expected matrix by starting from all keys released and clearing the listed bits. {6,
// 0x40} turns row 6 from FF into BF. Entries naming the same row add up, and an empty list gives
// the untouched matrix.
Matrix matrix_with(const std::vector<Down>& down) {
    Matrix m(KEY_ROWS, 0xFF);
    // The inverted mask is an int after promotion, so it is cut back to a byte before it is
    // applied to the row.
    for (const Down& d : down) m[d.row] &= static_cast<uint8_t>(~d.bits);
    return m;
}

// Matrices are compared as text so that a failure prints all the rows in hex, in row order, and
// the wrong bit can be read off directly.
std::string show(const Matrix& m) {
    std::string s;
    // Two hex digits, a space and the terminator take 4 bytes, so a row always fits.
    char buf[8];
    for (uint8_t b : m) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        s += buf;
    }
    return s;
}

// The state a key event touches is global and outlives a test: the matrix, the held Shift and Alt,
// the posted requests and the press counters. All of it is reset here, since a leftover Shift
// would change what the next key means. Tests without the fixture call this themselves.
void clear_keyboard() {
    keyboard_clear();
    shift_held = 0;
    alt_held = 0;
    machine_requests.store(0);
    speed_presses.store(0);
    mute_presses.store(0);
}

// PC scancodes used below.
constexpr int LSHIFT = 0x2A, RSHIFT = 0x36, LCTRL = 0x1D, RCTRL = 97;

struct MappingCase {
    const char* name;
    // Played in order, and the order matters because the meaning of a key depends on the Shift
    // state when its event arrives. The flag is an int so that values other than 0 and 1 can be
    // tried.
    std::vector<std::pair<int, int>> events;  // (code, pressed)
    std::vector<Down> down;
    // Expected shift_held, which follows the PC's Shift and not the emulated SHIFT in row 0. The
    // two can differ: Shift with semicolon ends with 1 here while row 0 reads released, and quote
    // alone ends with 0 while SHIFT is down.
    int shift_after;
};

// Every key up, no Shift and no event, before and after each test.
class CleanKeyboard : public ::testing::Test {
protected:
    void SetUp() override { clear_keyboard(); }
    void TearDown() override { clear_keyboard(); }
};

// CleanKeyboard already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class KeyMapping : public CleanKeyboard, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(KeyMapping, MatrixAfterEvents) {
    const MappingCase& c = GetParam();
    for (auto [code, pressed] : c.events) key_event(code, pressed);
    EXPECT_EQ(show(matrix_now()), show(matrix_with(c.down)));
    EXPECT_EQ(shift_held, c.shift_after);
    // Holds for the whole table, so a case that posts a request, such as a function key with one
    // or Alt with Enter, belongs in the tests further down.
    EXPECT_EQ(machine_requests.load(), 0u);
}

// Two traces show how to read the rows. For minus_and_shifted, the plain press puts down 0x20 in
// row 4, Shift adds 0x01 in row 0, and the second press adds 0x20 in row 5 without lifting the
// first, giving FE, DF and DF. For shift_up_before_7_leaves_6_down, the press under Shift puts
// down 0x10 in row 4, but the release without Shift lifts 0x08, so row 4 stays at EF.
const MappingCase mapping_cases[] = {
    {"a_pressed", {{0x1E, 1}}, {{1, 0x01}}, 0},
    {"a_released", {{0x1E, 1}, {0x1E, 0}}, {}, 0},
    {"shift_alone", {{LSHIFT, 1}}, {{0, 0x01}}, 1},
    {"shift_semicolon_lifts_shift_for_colon", {{LSHIFT, 1}, {0x27, 1}}, {{6, 0x40}}, 1},
    {"shift_semicolon_released_restores_shift", {{LSHIFT, 1}, {0x27, 1}, {0x27, 0}}, {{0, 0x01}}, 1},
    {"semicolon_alone", {{0x27, 1}}, {{6, 0x20}}, 0},
    {"shift_8_is_plus", {{LSHIFT, 1}, {0x09, 1}}, {{0, 0x01}, {4, 0x40}}, 1},
    {"shift_9_is_8", {{LSHIFT, 1}, {0x0A, 1}}, {{0, 0x01}, {4, 0x04}}, 1},
    {"shift_0_is_9", {{RSHIFT, 1}, {0x0B, 1}}, {{0, 0x01}, {4, 0x02}}, 1},
    {"shift_7_is_6", {{LSHIFT, 1}, {0x08, 1}}, {{0, 0x01}, {4, 0x10}}, 1},
    {"shift_3_is_symbol_l", {{LSHIFT, 1}, {0x04, 1}}, {{7, 0x02}, {6, 0x02}}, 1},
    {"shift_6_is_symbol_h", {{LSHIFT, 1}, {0x07, 1}}, {{7, 0x02}, {6, 0x10}}, 1},
    {"minus_and_shifted", {{0x0C, 1}, {LSHIFT, 1}, {0x0C, 1}}, {{0, 0x01}, {4, 0x20}, {5, 0x20}}, 1},
    {"shift_equals_is_plus_alone", {{LSHIFT, 1}, {0x0D, 1}}, {{4, 0x40}}, 1},
    {"equals_released_releases_plus_too", {{LSHIFT, 1}, {0x0D, 1}, {LSHIFT, 0}, {0x0D, 0}}, {}, 0},
    {"open_bracket", {{0x1A, 1}}, {{7, 0x02}, {2, 0x08}}, 0},
    {"shift_close_bracket", {{LSHIFT, 1}, {0x1B, 1}}, {{7, 0x02}, {1, 0x10}}, 1},
    {"quote_is_shift_7", {{0x28, 1}}, {{0, 0x01}, {4, 0x08}}, 0},
    {"shift_quote_is_quotes", {{LSHIFT, 1}, {0x28, 1}}, {{5, 0x40}}, 1},
    {"backslash_is_shift_3", {{0x2B, 1}}, {{0, 0x01}, {3, 0x04}}, 0},
    {"shift_backslash_is_0", {{LSHIFT, 1}, {0x2B, 1}}, {{0, 0x01}, {4, 0x01}}, 1},
    {"shift_comma", {{LSHIFT, 1}, {0x33, 1}}, {{7, 0x02}, {2, 0x01}}, 1},
    {"period", {{0x34, 1}}, {{7, 0x40}}, 0},
    {"slash_is_shift_minus", {{0x35, 1}}, {{0, 0x01}, {4, 0x20}}, 0},
    {"shift_slash_is_symbol_x", {{LSHIFT, 1}, {0x35, 1}}, {{7, 0x02}, {0, 0x04}}, 1},
    {"extra_key_is_shift_inv", {{0x56, 1}}, {{0, 0x01}, {7, 0x80}}, 0},
    {"shift_extra_key_is_symbol_9", {{LSHIFT, 1}, {0x56, 1}}, {{7, 0x02}, {4, 0x02}}, 1},
    {"left_ctrl_is_cntrl", {{LCTRL, 1}}, {{8, 0x01}}, 0},
    {"right_ctrl_is_cntrl", {{RCTRL, 1}}, {{8, 0x01}}, 0},
    {"shift_ctrl_is_caps", {{LSHIFT, 1}, {LCTRL, 1}}, {{0, 0x01}, {3, 0x80}}, 1},
    {"ctrl_release_releases_both", {{LCTRL, 1}, {LSHIFT, 1}, {RCTRL, 1}, {LCTRL, 0}}, {{0, 0x01}}, 1},
    {"keypad_7_is_f7", {{0x47, 1}}, {{2, 0x20}}, 0},
    {"keypad_5_is_f5", {{0x4C, 1}}, {{1, 0x40}}, 0},
    {"keypad_1_is_f1", {{0x4F, 1}}, {{0, 0x20}}, 0},
    {"keypad_0_is_f0", {{0x52, 1}}, {{5, 0x80}}, 0},
    {"keypad_point_is_shift_quotes", {{0x53, 1}}, {{0, 0x01}, {5, 0x40}}, 0},
    {"keypad_enter_is_inv", {{96, 1}}, {{7, 0x80}}, 0},
    {"right_alt_is_edit", {{100, 1}}, {{6, 0x80}}, 0},
    {"left_alt_is_symbol", {{0x38, 1}}, {{7, 0x02}}, 0},
    {"cursor_keys", {{103, 1}, {108, 1}, {105, 1}, {106, 1}}, {{8, 0x1E}}, 0},
    {"esc_tab_backspace_enter_space", {{0x01, 1}, {0x0F, 1}, {0x0E, 1}, {0x1C, 1}, {0x39, 1}},
     {{3, 0x60}, {4, 0x80}, {6, 0x01}, {7, 0x01}}, 0},
    {"one_shift_up_while_other_held", {{LSHIFT, 1}, {RSHIFT, 1}, {LSHIFT, 0}}, {}, 0},
    {"backquote_only_spare_row", {{0x29, 1}}, {{9, 0xFF}}, 0},
    {"code_0_only_spare_row", {{0x00, 1}}, {{9, 0xFF}}, 0},
    {"spare_row_released", {{0x29, 1}, {0x00, 0}}, {}, 0},
    {"keys_without_emulated_key", {{0x3A, 1}, {0x45, 1}, {0x46, 1}, {0x37, 1}, {0x4A, 1}, {0x4E, 1}, {120, 1},
                                   {98, 1}, {102, 1}, {110, 1}, {111, 1}, {127, 1}},
     {}, 0},
    {"f8_pressed_and_released", {{0x42, 1}, {0x42, 0}}, {}, 0},
    {"pressed_flag_other_than_0_or_1", {{0x1E, 2}, {0x1E, -1}}, {}, 0},
    // A release works from the Shift state at that moment.
    {"shift_up_before_7_leaves_6_down", {{LSHIFT, 1}, {0x08, 1}, {LSHIFT, 0}, {0x08, 0}}, {{4, 0x10}}, 0},
    {"releasing_2_releases_quotes", {{0x53, 1}, {0x03, 1}, {0x03, 0}}, {{0, 0x01}}, 0},
    {"shifted_2_release_keeps_quotes", {{LSHIFT, 1}, {0x28, 1}, {0x03, 1}, {0x03, 0}}, {{5, 0x40}}, 1},
};

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, KeyMapping, ::testing::ValuesIn(mapping_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Letters and digits through the key table.
struct TableKey {
    int code;
    int row;
    // A bit number here, unlike the mask in Down: {0x26, 6, 1} becomes 1 << 1 = 0x02, and row 6
    // reads FD.
    int bit;
};

TEST(KeyTable, LettersAndDigitsPressTheirKey) {
    const TableKey keys[] = {
        {0x2C, 0, 1}, {0x2D, 0, 2}, {0x2E, 0, 3}, {0x2F, 0, 4}, {0x1E, 1, 0}, {0x1F, 1, 1}, {0x20, 1, 2},
        {0x21, 1, 3}, {0x22, 1, 4}, {0x10, 2, 0}, {0x11, 2, 1}, {0x12, 2, 2}, {0x13, 2, 3}, {0x14, 2, 4},
        {0x02, 3, 0}, {0x03, 3, 1}, {0x04, 3, 2}, {0x05, 3, 3}, {0x06, 3, 4}, {0x0B, 4, 0}, {0x0A, 4, 1},
        {0x09, 4, 2}, {0x08, 4, 3}, {0x07, 4, 4}, {0x19, 5, 0}, {0x18, 5, 1}, {0x17, 5, 2}, {0x16, 5, 3},
        {0x15, 5, 4}, {0x26, 6, 1}, {0x25, 6, 2}, {0x24, 6, 3}, {0x23, 6, 4}, {0x32, 7, 2}, {0x31, 7, 3},
        {0x30, 7, 4},
    };
    for (const TableKey& k : keys) {
        // Starts each key from an empty matrix, so a key that sticks fails under its own code and
        // not under the ones after it.
        clear_keyboard();
        key_event(k.code, 1);
        EXPECT_EQ(show(matrix_now()), show(matrix_with({{k.row, static_cast<uint8_t>(1u << k.bit)}})))
            << "code " << k.code;
        key_event(k.code, 0);
        EXPECT_EQ(show(matrix_now()), show(matrix_with({}))) << "code " << k.code;
    }
    // There is no fixture to tidy up after this test, so the shared state is reset by hand.
    clear_keyboard();
}

// Every key let go in the Shift state it was pressed in leaves the matrix
// as it found it.
TEST(KeyTable, ReleaseUndoesPressInTheSameShiftState) {
    for (int shifted = 0; shifted <= 1; ++shifted) {
        for (int code = 0; code < 128; ++code) {
            // The Shift keys would change the very state that this test holds constant between
            // press and release.
            if (code == LSHIFT || code == RSHIFT) continue;
            // The function keys act on the emulator and are checked one by one in Hotkeys.
            if ((code >= 59 && code <= 68) || code == 87 || code == 88) continue;
            // Keypad . lets go of the SHIFT it pressed, even under PC Shift.
            if (shifted && code == 0x53) continue;
            clear_keyboard();
            if (shifted) key_event(LSHIFT, 1);
            // Taken after Shift goes down, so in the shifted round row 0 already reads FE. A key
            // that lifts SHIFT while pressed, such as semicolon, must therefore put it back on
            // release.
            const Matrix before = matrix_now();
            key_event(code, 1);
            key_event(code, 0);
            EXPECT_EQ(show(matrix_now()), show(before)) << "code " << code << (shifted ? " with Shift" : "");
        }
    }
    clear_keyboard();
}

struct HotkeyCase {
    int code;
    uint32_t requests;  // the bits posted
    int shift = 0;      // the PC's Shift held (shift_held as the Shift key sets it)
    int speed = 0;      // F4 presses counted
    int mute = 0;       // F6 presses counted
};

class Hotkeys : public CleanKeyboard, public ::testing::WithParamInterface<HotkeyCase> {};

TEST_P(Hotkeys, PressPostsItsRequestAndLeavesTheMatrix) {
    const HotkeyCase& c = GetParam();
    // Set directly instead of through a Shift key event, which would put SHIFT down in row 0 and
    // spoil the comparison with an empty matrix.
    shift_held = c.shift;
    key_event(c.code, 1);
    EXPECT_EQ(machine_requests.load(), c.requests);
    EXPECT_EQ(speed_presses.load(), c.speed);
    EXPECT_EQ(mute_presses.load(), c.mute);
    EXPECT_EQ(show(matrix_now()), show(matrix_with({})));
    key_event(c.code, 0);
    EXPECT_EQ(machine_requests.load(), c.requests) << "a release posts nothing";
    // Still the count from the press: an F4 release that counted too would make this 2.
    EXPECT_EQ(speed_presses.load(), c.speed);
    EXPECT_EQ(show(matrix_now()), show(matrix_with({})));
}

// Fields left out are 0, so HotkeyCase{62, 0, 0, 1} means no request, no Shift and one speed
// press. Codes 60 and 61 appear twice because Shift turns insert into eject for the same drive
// number.
INSTANTIATE_TEST_SUITE_P(FunctionKeys, Hotkeys,
                         ::testing::Values(HotkeyCase{59, REQUEST_LOAD}, HotkeyCase{60, insert_request(0)},
                                           HotkeyCase{61, insert_request(1)}, HotkeyCase{60, eject_request(0), 1},
                                           HotkeyCase{61, eject_request(1), 1}, HotkeyCase{62, 0, 0, 1},
                                           HotkeyCase{63, REQUEST_SCREENSHOT}, HotkeyCase{64, 0, 0, 0, 1},
                                           HotkeyCase{65, REQUEST_FULLSCREEN}, HotkeyCase{66, 0}, HotkeyCase{67, 0},
                                           HotkeyCase{68, REQUEST_QUIT}, HotkeyCase{87, REQUEST_RESET},
                                           HotkeyCase{88, REQUEST_NMI}));

// Enter with either Alt held switches the display and never reaches the
// machine, which sees the Alt key alone (SYMBOL or EDIT); Enter after the
// Alt is let go is the machine's Enter again.
TEST_F(CleanKeyboard, AltEnterSwitchesTheDisplayInsteadOfPressingEnter) {
    constexpr int ENTER = 0x1C;
    const struct {
        int alt;
        Down shows;
    } alts[] = {{0x38, {7, 0x02}}, {100, {6, 0x80}}};
    for (const auto& a : alts) {
        // Needed for the second round, since the first one ends with Enter still down.
        clear_keyboard();
        key_event(a.alt, 1);
        key_event(ENTER, 1);
        EXPECT_EQ(machine_requests.load(), REQUEST_FULLSCREEN) << "alt " << a.alt;
        EXPECT_EQ(show(matrix_now()), show(matrix_with({a.shows}))) << "alt " << a.alt;
        // Enter goes up while Alt is still held, then Alt, so the next Enter press meets no Alt.
        key_event(ENTER, 0);
        key_event(a.alt, 0);
        // Nothing takes requests in this test, so the display request would otherwise still be set
        // when the plain Enter is checked.
        machine_requests.store(0);
        key_event(ENTER, 1);
        EXPECT_EQ(machine_requests.load(), 0u) << "alt " << a.alt;
        EXPECT_EQ(show(matrix_now()), show(matrix_with({{6, 0x01}}))) << "alt " << a.alt;
    }
}

// Requests made in one frame, before the machine takes any: each is kept.
TEST_F(CleanKeyboard, RequestsOfOneFrameAreAllKept) {
    for (int code : {88, 59, 87, 61, 68}) {
        key_event(code, 1);
        key_event(code, 0);
    }
    // Requests gather as bits in one word, so posting must add to it: overwriting would leave only
    // REQUEST_QUIT, the last one made. The word does not record the order of the presses.
    EXPECT_EQ(machine_requests.load(), REQUEST_NMI | REQUEST_LOAD | REQUEST_RESET | insert_request(1) | REQUEST_QUIT);
}

}  // namespace
}  // namespace orvane
