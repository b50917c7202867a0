/*
 * Turns PC key events into the bits of an emulated keyboard matrix, in which a clear bit is a key
 * that is down. An event enters at key_event, which keeps the function keys and Alt+Return for
 * requests to the rest of the program and hands the others to key_change; there the tables are
 * tried in a fixed order, and what they name sets or clears bits. The joystick and the machine_key
 * calls skip those tables but work on the same matrix. key_row reads a row back with the recent
 * presses merged in, and keyboard_frame has to run at each frame boundary, or those presses would
 * stay down.
 */
#include "sam/keyboard.h"

#include <array>

#include "sam/events.h"
#include "sam/pc_keys.h"

namespace orvane {

// Each of the ten rows needs its own 0xFF: a row left out would start at zero, which reads as
// eight keys held down.
std::atomic<uint8_t> key_matrix[KEY_ROWS] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Follows the PC Shift key, not the emulated SHIFT, which the mapping may lift while the PC key
// stays down.
int32_t shift_held = 0;
int32_t alt_held = 0;

namespace {

// The presses a row remembers, a bit set for each: the low byte those since
// the last frame boundary, the high byte those of the frame before it. One
// word, so the keyboard thread's changes and the boundary's move never
// undo each other.
std::atomic<uint16_t> pressed_since[KEY_ROWS];

// Records the press besides showing it, since release_bits touches the matrix alone: a key let go
// at once is still seen through pressed_since.
void press_bits(int row, uint8_t bits) {
    pressed_since[row].fetch_or(bits, std::memory_order_relaxed);
    key_matrix[row].fetch_and(static_cast<uint8_t>(~bits), std::memory_order_relaxed);
}
void release_bits(int row, uint8_t bits) { key_matrix[row].fetch_or(bits, std::memory_order_relaxed); }
// A release the mapping makes itself (SHIFT lifted from under a key that
// needs it up): at once, whatever was pressed before.
void lift_bits(int row, uint8_t bits) {
    // Clears the bits in both bytes. For SHIFT, bits is 0x01 and the mask taken away is 0x0101;
    // with either half left, key_row would go on showing SHIFT down after the lift.
    pressed_since[row].fetch_and(static_cast<uint16_t>(~(bits | bits << 8)), std::memory_order_relaxed);
    release_bits(row, bits);
}

// An emulated key: its row and bit in the matrix.
struct Key {
    uint8_t row;
    uint8_t bit;
};

constexpr Key SHIFT{0, 0}, K_Z{0, 1}, K_X{0, 2}, K_C{0, 3}, K_V{0, 4}, F1{0, 5}, F2{0, 6}, F3{0, 7};
constexpr Key K_A{1, 0}, K_S{1, 1}, K_D{1, 2}, K_F{1, 3}, K_G{1, 4}, F4{1, 5}, F5{1, 6}, F6{1, 7};
constexpr Key K_Q{2, 0}, K_W{2, 1}, K_E{2, 2}, K_R{2, 3}, K_T{2, 4}, F7{2, 5}, F8{2, 6}, F9{2, 7};
constexpr Key K_1{3, 0}, K_2{3, 1}, K_3{3, 2}, K_4{3, 3}, K_5{3, 4}, ESC{3, 5}, TAB{3, 6}, CAPS{3, 7};
constexpr Key K_0{4, 0}, K_9{4, 1}, K_8{4, 2}, K_7{4, 3}, K_6{4, 4}, MINUS{4, 5}, PLUS{4, 6}, DELETE{4, 7};
constexpr Key K_P{5, 0}, K_O{5, 1}, K_I{5, 2}, K_U{5, 3}, K_Y{5, 4}, EQUALS{5, 5}, QUOTES{5, 6}, F0{5, 7};
constexpr Key ENTER{6, 0}, K_L{6, 1}, K_K{6, 2}, K_J{6, 3}, K_H{6, 4}, SEMICOLON{6, 5}, COLON{6, 6}, EDIT{6, 7};
constexpr Key SPACE{7, 0}, SYMBOL{7, 1}, K_M{7, 2}, K_N{7, 3}, K_B{7, 4}, COMMA{7, 5}, PERIOD{7, 6}, INV{7, 7};
constexpr Key CNTRL{8, 0}, UP{8, 1}, DOWN{8, 2}, LEFT{8, 3}, RIGHT{8, 4};

uint8_t bit_of(Key k) { return static_cast<uint8_t>(1u << k.bit); }
void press(Key k) { press_bits(k.row, bit_of(k)); }
void release(Key k) { release_bits(k.row, bit_of(k)); }
// Looks at the matrix alone, so a key just released counts as up here while key_row may still show
// it down.
bool is_pressed(Key k) { return !(key_matrix[k.row].load(std::memory_order_relaxed) & bit_of(k)); }

// One step of a key's action: press or release an emulated key. Lifting
// SHIFT out from under a held PC Shift is a release of SHIFT that takes
// effect at once, restoring it a press.
enum class Move : uint8_t { press, release, lift };
struct Step {
    Move move;
    Key key;
};
constexpr Step P(Key k) { return {Move::press, k}; }
constexpr Step R(Key k) { return {Move::release, k}; }
constexpr Step LIFT = {Move::lift, SHIFT};
constexpr Step RESTORE = P(SHIFT);

// The longest action, the plain release of slash, takes four steps; a longer one would not fit the
// array and stops the build.
constexpr int MAX_STEPS = 4;
struct Action {
    uint8_t count;
    Step steps[MAX_STEPS];
};

// The count is the number of arguments. Unused steps are zero-filled, which reads as a press of
// SHIFT, so run and undo must stop at count.
template <typename... S>
constexpr Action act(S... s) {
    return Action{static_cast<uint8_t>(sizeof...(s)), {s...}};
}

// A PC key whose meaning follows the PC Shift state: what it does on press
// and on release, without and with Shift held at that moment.
struct ShiftedKey {
    int32_t code;
    // The release is chosen by the Shift state at that moment, which may differ from the one at
    // the press. For this reason many release_plain actions also let go of the keys of
    // press_shifted.
    Action press_plain, press_shifted, release_plain, release_shifted;
};

// PC 3 with Shift held lifts SHIFT and presses SYMBOL and L; released with Shift still held, it
// lets both go and presses SHIFT again. If Shift went up first, release_plain lets go of 3, SYMBOL
// and L and leaves SHIFT up, as no PC Shift asks for it. Shift with 7 needs no lift, because there
// the emulated SHIFT stays down together with 6.
constexpr ShiftedKey shifted_keys[] = {
    {pc_code("3"), act(P(K_3)), act(LIFT, P(SYMBOL), P(K_L)), act(R(K_3), R(SYMBOL), R(K_L)),
     act(R(SYMBOL), R(K_L), RESTORE)},
    {pc_code("6"), act(P(K_6)), act(LIFT, P(SYMBOL), P(K_H)), act(R(K_6), R(SYMBOL), R(K_H)),
     act(R(SYMBOL), R(K_H), RESTORE)},
    {pc_code("7"), act(P(K_7)), act(P(K_6)), act(R(K_7)), act(R(K_6))},
    {pc_code("8"), act(P(K_8)), act(P(PLUS)), act(R(K_8)), act(R(PLUS))},
    {pc_code("9"), act(P(K_9)), act(P(K_8)), act(R(K_9)), act(R(K_8))},
    {pc_code("0"), act(P(K_0)), act(P(K_9)), act(R(K_0)), act(R(K_9))},
    {pc_code("minus"), act(P(MINUS)), act(P(EQUALS)), act(R(MINUS)), act(R(EQUALS))},
    {pc_code("equal"), act(P(EQUALS)), act(LIFT, P(PLUS)), act(R(EQUALS), R(PLUS)), act(R(PLUS), RESTORE)},
    {pc_code("bracketleft"), act(P(SYMBOL), P(K_R)), act(LIFT, P(SYMBOL), P(K_F)), act(R(SYMBOL), R(K_R), R(K_F)),
     act(R(SYMBOL), R(K_F), RESTORE)},
    {pc_code("bracketright"), act(P(SYMBOL), P(K_T)), act(LIFT, P(SYMBOL), P(K_G)), act(R(SYMBOL), R(K_T), R(K_G)),
     act(R(SYMBOL), R(K_G), RESTORE)},
    {pc_code("semicolon"), act(P(SEMICOLON)), act(LIFT, P(COLON)), act(R(SEMICOLON), R(COLON)),
     act(R(COLON), RESTORE)},
    {pc_code("apostrophe"), act(P(SHIFT), P(K_7)), act(LIFT, P(QUOTES)), act(R(SHIFT), R(K_7)),
     act(R(QUOTES), RESTORE)},
    {pc_code("backslash"), act(P(SHIFT), P(K_3)), act(P(K_0)), act(R(SHIFT), R(K_3)), act(R(K_0), R(K_3))},
    {pc_code("comma"), act(P(COMMA)), act(LIFT, P(SYMBOL), P(K_Q)), act(R(COMMA), R(SYMBOL), R(K_Q)),
     act(R(SYMBOL), R(K_Q), RESTORE)},
    {pc_code("period"), act(P(PERIOD)), act(LIFT, P(SYMBOL), P(K_W)), act(R(PERIOD), R(SYMBOL), R(K_W)),
     act(R(SYMBOL), R(K_W), RESTORE)},
    {pc_code("slash"), act(P(SHIFT), P(MINUS)), act(LIFT, P(SYMBOL), P(K_X)),
     act(R(SHIFT), R(MINUS), R(SYMBOL), R(K_X)), act(R(SYMBOL), R(K_X), RESTORE)},
    {pc_code("less"), act(P(SHIFT), P(INV)), act(LIFT, P(SYMBOL), P(K_9)), act(R(SHIFT), R(INV), R(SYMBOL), R(K_9)),
     act(R(SYMBOL), R(K_9), RESTORE)},
};

// Keys that press and release the same emulated keys whatever the Shift
// state.
struct PlainKey {
    int32_t code;
    Action keys;
};

// The keypad and cursor keys have codes past the end of key_table, so without a row here they
// would do nothing. Both Alt keys act here as emulated keys even though key_event also tracks them
// in alt_held.
constexpr PlainKey plain_keys[] = {
    {pc_code("Escape"), act(P(ESC))},       {pc_code("BackSpace"), act(P(DELETE))},
    {pc_code("Tab"), act(P(TAB))},          {pc_code("Return"), act(P(ENTER))},
    {pc_code("Alt_L"), act(P(SYMBOL))},     {pc_code("space"), act(P(SPACE))},
    {pc_code("KP_7"), act(P(F7))},          {pc_code("KP_8"), act(P(F8))},
    {pc_code("KP_9"), act(P(F9))},          {pc_code("KP_4"), act(P(F4))},
    {pc_code("KP_5"), act(P(F5))},          {pc_code("KP_6"), act(P(F6))},
    {pc_code("KP_1"), act(P(F1))},          {pc_code("KP_2"), act(P(F2))},
    {pc_code("KP_3"), act(P(F3))},          {pc_code("KP_0"), act(P(F0))},
    {pc_code("KP_Decimal"), act(P(SHIFT), P(QUOTES))},
    {pc_code("KP_Enter"), act(P(INV))},     {pc_code("Alt_R"), act(P(EDIT))},
    {pc_code("Up"), act(P(UP))},            {pc_code("Down"), act(P(DOWN))},
    {pc_code("Left"), act(P(LEFT))},        {pc_code("Right"), act(P(RIGHT))},
};

// Runs the steps in table order. LIFT stands first, so SHIFT is up before the key that needs it up
// goes down, and RESTORE stands last, so SHIFT returns after that key's bit has been released.
void run(const Action& a) {
    for (int i = 0; i < a.count; ++i) {
        const Step& step = a.steps[i];
        switch (step.move) {
            case Move::press: press(step.key); break;
            case Move::release: release(step.key); break;
            case Move::lift: lift_bits(step.key.row, bit_of(step.key)); break;
        }
    }
}

// The same keys released: a plain key's action read with every step undone.
void undo(const Action& a) {
    for (int i = 0; i < a.count; ++i) release(a.steps[i].key);
}

// Takes the first entry with the code; null tells key_change to try its next rule. N is deduced
// from the array, so a table can grow without other changes.
template <typename T, int N>
const T* find(const T (&table)[N], int32_t code) {
    for (const T& entry : table)
        if (entry.code == code) return &entry;
    return nullptr;
}

constexpr int32_t PC_2 = pc_code("2"), LEFT_CTRL = pc_code("Control_L"), RIGHT_CTRL = pc_code("Control_R");
constexpr int32_t LEFT_SHIFT = pc_code("Shift_L"), RIGHT_SHIFT = pc_code("Shift_R");
constexpr int32_t PC_F1 = pc_code("F1"), PC_F2 = pc_code("F2"), PC_F3 = pc_code("F3"), PC_F4 = pc_code("F4");
constexpr int32_t PC_F5 = pc_code("F5"), PC_F6 = pc_code("F6"), PC_F7 = pc_code("F7");
constexpr int32_t PC_F10 = pc_code("F10"), PC_F11 = pc_code("F11"), PC_F12 = pc_code("F12");
constexpr int32_t LEFT_ALT = pc_code("Alt_L"), RIGHT_ALT = pc_code("Alt_R"), PC_RETURN = pc_code("Return");

// The letters and digits, by code. Every other code up to the last of them
// that no rule above takes presses the whole spare row.
struct KeyTableEntry {
    uint8_t row;
    // Has the key's bit clear, as the matrix does; key_change inverts it to get the bits to press
    // or release.
    uint8_t mask;
};
// The code of m, 0x32, is the highest among the letters and digits, which makes 51 entries. A
// larger code that no earlier rule takes has no effect.
constexpr int32_t TABLE_SIZE = pc_code("m") + 1;

constexpr std::array<KeyTableEntry, TABLE_SIZE> make_key_table() {
    std::array<KeyTableEntry, TABLE_SIZE> t{};
    // A mask of 0x00 inverts to 0xFF, so a code without an entry, such as grave at 0x29, works all
    // eight bits of row 9, where no named key lies.
    t.fill({9, 0x00});
    const struct {
        int32_t code;
        Key key;
    } keys[] = {
        {pc_code("1"), K_1}, {pc_code("2"), K_2}, {pc_code("3"), K_3}, {pc_code("4"), K_4}, {pc_code("5"), K_5},
        {pc_code("6"), K_6}, {pc_code("7"), K_7}, {pc_code("8"), K_8}, {pc_code("9"), K_9}, {pc_code("0"), K_0},
        {pc_code("q"), K_Q}, {pc_code("w"), K_W}, {pc_code("e"), K_E}, {pc_code("r"), K_R}, {pc_code("t"), K_T},
        {pc_code("y"), K_Y}, {pc_code("u"), K_U}, {pc_code("i"), K_I}, {pc_code("o"), K_O}, {pc_code("p"), K_P},
        {pc_code("a"), K_A}, {pc_code("s"), K_S}, {pc_code("d"), K_D}, {pc_code("f"), K_F}, {pc_code("g"), K_G},
        {pc_code("h"), K_H}, {pc_code("j"), K_J}, {pc_code("k"), K_K}, {pc_code("l"), K_L}, {pc_code("z"), K_Z},
        {pc_code("x"), K_X}, {pc_code("c"), K_C}, {pc_code("v"), K_V}, {pc_code("b"), K_B}, {pc_code("n"), K_N},
        {pc_code("m"), K_M},
    };
    // For q, code 0x10, this stores row 2 and mask 0xFE; for m, code 0x32, row 7 and mask 0xFB.
    for (const auto& k : keys) t[k.code] = {k.key.row, static_cast<uint8_t>(~(1u << k.key.bit))};
    return t;
}

constexpr std::array<KeyTableEntry, TABLE_SIZE> key_table = make_key_table();

// A PC key going down or up, read in the Shift state of that moment.
void key_change(int32_t code, bool down) {
    // The order of the tests matters. The digits 2, 3 and 6 to 0 also have entries in key_table,
    // and left Ctrl (0x1D) and left Shift (0x2A) lie within its range, where they would work the
    // spare row. The special rules therefore have to come before the table.
    if (const ShiftedKey* k = find(shifted_keys, code)) {
        run(down ? (shift_held ? k->press_shifted : k->press_plain)
                 : (shift_held ? k->release_shifted : k->release_plain));
    } else if (const PlainKey* p = find(plain_keys, code)) {
        down ? run(p->keys) : undo(p->keys);
    } else if (code == PC_2) {
        if (down) {
            press(K_2);
        } else {
            // QUOTES can be left down by a PC ' whose Shift state changed
            // between its press and its release; PC 2 clears it.
            release(K_2);
            if (!shift_held) release(QUOTES);
        }
    } else if (code == LEFT_CTRL || code == RIGHT_CTRL) {
        if (down) {
            // Asks the matrix rather than shift_held, so a SHIFT put down by another mapping or by
            // machine_key_down also turns Ctrl into CAPS.
            press(is_pressed(SHIFT) ? CAPS : CNTRL);
        } else {
            // Which of the two was pressed is not remembered, and SHIFT may have changed since, so
            // both are released.
            release(CNTRL);
            release(CAPS);
        }
    } else if (code == LEFT_SHIFT || code == RIGHT_SHIFT) {
        down ? press(SHIFT) : release(SHIFT);
        shift_held = down ? 1 : 0;
    } else if (code >= 0 && code < TABLE_SIZE) {
        // The range test above guards this index. The mask is inverted below, so q's 0xFE becomes
        // the bit 0x01.
        const KeyTableEntry& e = key_table[static_cast<size_t>(code)];
        if (down)
            press_bits(e.row, static_cast<uint8_t>(~e.mask));
        else
            release_bits(e.row, static_cast<uint8_t>(~e.mask));
    }
}

struct NamedKey {
    const char* name;
    Key key;
};

constexpr NamedKey named_keys[] = {
    {"SHIFT", SHIFT},   {"Z", K_Z},         {"X", K_X},           {"C", K_C},          {"V", K_V},
    {"F1", F1},         {"F2", F2},         {"F3", F3},           {"A", K_A},          {"S", K_S},
    {"D", K_D},         {"F", K_F},         {"G", K_G},           {"F4", F4},          {"F5", F5},
    {"F6", F6},         {"Q", K_Q},         {"W", K_W},           {"E", K_E},          {"R", K_R},
    {"T", K_T},         {"F7", F7},         {"F8", F8},           {"F9", F9},          {"1", K_1},
    {"2", K_2},         {"3", K_3},         {"4", K_4},           {"5", K_5},          {"ESC", ESC},
    {"TAB", TAB},       {"CAPS", CAPS},     {"0", K_0},           {"9", K_9},          {"8", K_8},
    {"7", K_7},         {"6", K_6},         {"MINUS", MINUS},     {"PLUS", PLUS},      {"DELETE", DELETE},
    {"P", K_P},         {"O", K_O},         {"I", K_I},           {"U", K_U},          {"Y", K_Y},
    {"EQUALS", EQUALS}, {"QUOTES", QUOTES}, {"F0", F0},           {"RETURN", ENTER},   {"L", K_L},
    {"K", K_K},         {"J", K_J},         {"H", K_H},           {"SEMICOLON", SEMICOLON},
    {"COLON", COLON},   {"EDIT", EDIT},     {"SPACE", SPACE},     {"SYMBOL", SYMBOL},  {"M", K_M},
    {"N", K_N},         {"B", K_B},         {"COMMA", COMMA},     {"PERIOD", PERIOD},  {"INV", INV},
    {"CNTRL", CNTRL},   {"UP", UP},         {"DOWN", DOWN},       {"LEFT", LEFT},      {"RIGHT", RIGHT},
};

// Raises only the letters of a, so the names in the table must be upper case already. Both strings
// have to end together: "f1" matches "F1", while "F" and "F10" do not, and an empty name matches
// no entry.
bool same_name(std::string_view a, const char* b) {
    for (char c : a) {
        if (!*b) return false;
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper != *b++) return false;
    }
    return *b == 0;
}

// Undoes the row times 8 plus bit of machine_key_named: 48 gives row 6 and bit 0, which is ENTER.
// Nothing is checked here, so a caller must filter out -1 and pass just numbers whose row is
// within the matrix.
Key key_of(int key) { return Key{static_cast<uint8_t>(key / 8), static_cast<uint8_t>(key % 8)}; }

}  // namespace

void joystick_move(uint8_t held) {
    static uint8_t was = 0;
    // In the order of the JOYSTICK_* bits: bit 0, left, is key 6 and bit 4, fire, is key 0.
    static constexpr Key keys[5] = {K_6, K_7, K_8, K_9, K_0};
    // Going from left (1) to left with fire (17) gives 16, so K_0 is pressed and K_6 is not
    // touched.
    const uint8_t changed = held ^ was;
    for (int i = 0; i < 5; ++i)
        if (changed & (1u << i)) (held & (1u << i)) ? press(keys[i]) : release(keys[i]);
    was = held;
}

int machine_key_named(std::string_view name) {
    for (const NamedKey& k : named_keys)
        if (same_name(name, k.name)) return k.key.row * 8 + k.key.bit;
    return -1;
}

void machine_key_down(int key) { press(key_of(key)); }
void machine_key_up(int key) { release(key_of(key)); }

void key_press(int32_t code) { key_change(code, true); }
void key_release(int32_t code) { key_change(code, false); }

uint8_t key_row(int row) {
    const uint16_t pressed = pressed_since[row].load(std::memory_order_relaxed);
    // Brings the older presses down onto the newer ones and clears both from the row. With the
    // matrix at 0xFF and pressed at 0x0100, the result is 0xFE: a key already up still reads as
    // down.
    return static_cast<uint8_t>(key_matrix[row].load(std::memory_order_relaxed) & ~(pressed | pressed >> 8));
}

void keyboard_frame() {
    for (auto& row : pressed_since) {
        uint16_t was = row.load(std::memory_order_relaxed);
        // The shift drops the older byte and ages the newer one: 0x0201 becomes 0x0100. If the
        // keyboard thread changes the word in between, the exchange fails, reloads was and tries
        // again, so a press made at that moment is kept.
        while (!row.compare_exchange_weak(was, static_cast<uint16_t>(was << 8), std::memory_order_relaxed)) {
        }
    }
}

void keyboard_clear() {
    // The matrix alone would not do: a remembered press would still show as down through key_row.
    for (auto& row : pressed_since) row.store(0, std::memory_order_relaxed);
    for (auto& row : key_matrix) row.store(0xFF, std::memory_order_relaxed);
}

void key_event(int32_t code, int32_t pressed) {
    // Noted before the press is handled, so a Return that follows finds it set. The Alt event
    // itself still goes on to the mapping below.
    if (code == LEFT_ALT || code == RIGHT_ALT) alt_held = pressed ? 1 : 0;
    if (pressed == 0) {
        // Releases are not filtered. The function keys match no rule in key_change, and releasing
        // an ENTER that Alt+Return never pressed sets a bit that is already set.
        key_release(code);
    } else if (pressed == 1) {
        if (code == PC_RETURN && alt_held) {
            // Alt+Enter switches the display, as on most desktops; the
            // machine does not see the Enter.
            post_request(REQUEST_FULLSCREEN);
        } else if ((code >= PC_F1 && code <= PC_F10) || code == PC_F11 || code == PC_F12) {
            // F8 and F9 also fall in this branch without a request of their own, so they do not
            // reach the matrix.
            if (code == PC_F1) post_request(REQUEST_LOAD);
            // The difference is 0 for F2 and 1 for F3, and a held Shift turns inserting into
            // ejecting.
            if (code == PC_F2 || code == PC_F3)
                post_request(shift_held ? eject_request(code - PC_F2) : insert_request(code - PC_F2));
            // A count keeps two quick presses apart, where a flag would merge them.
            if (code == PC_F4) speed_presses.fetch_add(1, std::memory_order_acq_rel);
            if (code == PC_F5) post_request(REQUEST_SCREENSHOT);
            if (code == PC_F6) mute_presses.fetch_add(1, std::memory_order_acq_rel);
            if (code == PC_F7) post_request(REQUEST_FULLSCREEN);
            if (code == PC_F10) post_request(REQUEST_QUIT);
            if (code == PC_F11) post_request(REQUEST_RESET);
            if (code == PC_F12) post_request(REQUEST_NMI);
        } else {
            key_press(code);
        }
    }
}

}  // namespace orvane
