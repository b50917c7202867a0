#include "sam/keyboard.h"

#include "host/audio.h"
#include "host/pacing.h"
#include "sam/frame.h"

namespace orvane {

std::atomic<uint8_t> key_matrix[KEY_ROWS] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
int32_t shift_held = 0;

namespace {

// The presses a row remembers, a bit set for each: the low byte those since
// the last frame boundary, the high byte those of the frame before it. One
// word, so the keyboard thread's changes and the boundary's move never
// undo each other.
std::atomic<uint16_t> pressed_since[KEY_ROWS];

void press_bits(int row, uint8_t bits) {
    pressed_since[row].fetch_or(bits, std::memory_order_relaxed);
    key_matrix[row].fetch_and(static_cast<uint8_t>(~bits), std::memory_order_relaxed);
}
void release_bits(int row, uint8_t bits) { key_matrix[row].fetch_or(bits, std::memory_order_relaxed); }
// A release the mapping makes itself (SHIFT lifted from under a key that
// needs it up): at once, whatever was pressed before.
void lift_bits(int row, uint8_t bits) {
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

constexpr int MAX_STEPS = 4;
struct Action {
    uint8_t count;
    Step steps[MAX_STEPS];
};

template <typename... S>
constexpr Action act(S... s) {
    return Action{static_cast<uint8_t>(sizeof...(s)), {s...}};
}

// A PC key whose meaning follows the PC Shift state: what it does on press
// and on release, without and with Shift held at that moment.
struct ShiftedKey {
    uint8_t code;
    Action press_plain, press_shifted, release_plain, release_shifted;
};

constexpr ShiftedKey shifted_keys[] = {
    {0x04, act(P(K_3)), act(LIFT, P(SYMBOL), P(K_L)), act(R(K_3), R(SYMBOL), R(K_L)),
     act(R(SYMBOL), R(K_L), RESTORE)},
    {0x07, act(P(K_6)), act(LIFT, P(SYMBOL), P(K_H)), act(R(K_6), R(SYMBOL), R(K_H)),
     act(R(SYMBOL), R(K_H), RESTORE)},
    {0x08, act(P(K_7)), act(P(K_6)), act(R(K_7)), act(R(K_6))},
    {0x09, act(P(K_8)), act(P(PLUS)), act(R(K_8)), act(R(PLUS))},
    {0x0A, act(P(K_9)), act(P(K_8)), act(R(K_9)), act(R(K_8))},
    {0x0B, act(P(K_0)), act(P(K_9)), act(R(K_0)), act(R(K_9))},
    {0x0C, act(P(MINUS)), act(P(EQUALS)), act(R(MINUS)), act(R(EQUALS))},
    {0x0D, act(P(EQUALS)), act(LIFT, P(PLUS)), act(R(EQUALS), R(PLUS)), act(R(PLUS), RESTORE)},
    {0x1A, act(P(SYMBOL), P(K_R)), act(LIFT, P(SYMBOL), P(K_F)), act(R(SYMBOL), R(K_R), R(K_F)),
     act(R(SYMBOL), R(K_F), RESTORE)},
    {0x1B, act(P(SYMBOL), P(K_T)), act(LIFT, P(SYMBOL), P(K_G)), act(R(SYMBOL), R(K_T), R(K_G)),
     act(R(SYMBOL), R(K_G), RESTORE)},
    {0x27, act(P(SEMICOLON)), act(LIFT, P(COLON)), act(R(SEMICOLON), R(COLON)), act(R(COLON), RESTORE)},
    {0x28, act(P(SHIFT), P(K_7)), act(LIFT, P(QUOTES)), act(R(SHIFT), R(K_7)), act(R(QUOTES), RESTORE)},
    {0x2B, act(P(SHIFT), P(K_3)), act(P(K_0)), act(R(SHIFT), R(K_3)), act(R(K_0), R(K_3))},
    {0x33, act(P(COMMA)), act(LIFT, P(SYMBOL), P(K_Q)), act(R(COMMA), R(SYMBOL), R(K_Q)),
     act(R(SYMBOL), R(K_Q), RESTORE)},
    {0x34, act(P(PERIOD)), act(LIFT, P(SYMBOL), P(K_W)), act(R(PERIOD), R(SYMBOL), R(K_W)),
     act(R(SYMBOL), R(K_W), RESTORE)},
    {0x35, act(P(SHIFT), P(MINUS)), act(LIFT, P(SYMBOL), P(K_X)), act(R(SHIFT), R(MINUS), R(SYMBOL), R(K_X)),
     act(R(SYMBOL), R(K_X), RESTORE)},
    {0x56, act(P(SHIFT), P(INV)), act(LIFT, P(SYMBOL), P(K_9)), act(R(SHIFT), R(INV), R(SYMBOL), R(K_9)),
     act(R(SYMBOL), R(K_9), RESTORE)},
};

// Keys that press and release the same emulated keys whatever the Shift
// state.
struct PlainKey {
    uint8_t code;
    Action keys;
};

constexpr PlainKey plain_keys[] = {
    {0x01, act(P(ESC))},    {0x0E, act(P(DELETE))}, {0x0F, act(P(TAB))},   {0x1C, act(P(ENTER))},
    {0x38, act(P(SYMBOL))}, {0x39, act(P(SPACE))},  {0x47, act(P(F7))},    {0x48, act(P(F8))},
    {0x49, act(P(F9))},     {0x4B, act(P(F4))},     {0x4C, act(P(F5))},    {0x4D, act(P(F6))},
    {0x4F, act(P(F1))},     {0x50, act(P(F2))},     {0x51, act(P(F3))},    {0x52, act(P(F0))},
    {0x53, act(P(SHIFT), P(QUOTES))},                {96, act(P(INV))},     {100, act(P(EDIT))},
    {103, act(P(UP))},      {108, act(P(DOWN))},    {105, act(P(LEFT))},   {106, act(P(RIGHT))},
};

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

template <typename T, int N>
const T* find(const T (&table)[N], int32_t code) {
    for (const T& entry : table)
        if (entry.code == code) return &entry;
    return nullptr;
}

constexpr int32_t PC_2 = 0x03, LEFT_CTRL = 0x1D, RIGHT_CTRL = 97, LEFT_SHIFT = 0x2A, RIGHT_SHIFT = 0x36;
constexpr int32_t PC_F1 = 59, PC_F2 = 60, PC_F3 = 61, PC_F4 = 62, PC_F6 = 64, PC_F10 = 68, PC_F11 = 87, PC_F12 = 88;

constexpr KeyTableEntry spare{9, 0x00};
constexpr KeyTableEntry at(Key k) { return {k.row, static_cast<uint8_t>(~(1u << k.bit))}; }

}  // namespace

const KeyTableEntry key_table[51] = {
    spare,    spare,    at(K_1),  at(K_2),  at(K_3),  at(K_4),  at(K_5),  at(K_6),  at(K_7),  at(K_8),  // 0x00
    at(K_9),  at(K_0),  spare,    spare,    spare,    spare,    at(K_Q),  at(K_W),  at(K_E),  at(K_R),  // 0x0A
    at(K_T),  at(K_Y),  at(K_U),  at(K_I),  at(K_O),  at(K_P),  spare,    spare,    spare,    spare,    // 0x14
    at(K_A),  at(K_S),  at(K_D),  at(K_F),  at(K_G),  at(K_H),  at(K_J),  at(K_K),  at(K_L),  spare,    // 0x1E
    spare,    spare,    spare,    spare,    at(K_Z),  at(K_X),  at(K_C),  at(K_V),  at(K_B),  at(K_N),  // 0x28
    at(K_M),                                                                                        // 0x32
};

void key_press(int32_t code) {
    if (const ShiftedKey* k = find(shifted_keys, code)) {
        run(shift_held ? k->press_shifted : k->press_plain);
    } else if (const PlainKey* p = find(plain_keys, code)) {
        run(p->keys);
    } else if (code == PC_2) {
        press(K_2);
    } else if (code == LEFT_CTRL || code == RIGHT_CTRL) {
        press(is_pressed(SHIFT) ? CAPS : CNTRL);
    } else if (code == LEFT_SHIFT || code == RIGHT_SHIFT) {
        press(SHIFT);
        shift_held = 1;
    } else if (code >= 0 && code <= 50) {
        press_bits(key_table[code].row, static_cast<uint8_t>(~key_table[code].mask));
    }
}

void key_release(int32_t code) {
    if (const ShiftedKey* k = find(shifted_keys, code)) {
        run(shift_held ? k->release_shifted : k->release_plain);
    } else if (const PlainKey* p = find(plain_keys, code)) {
        undo(p->keys);
    } else if (code == PC_2) {
        // QUOTES can be left down by a PC ' whose Shift state changed
        // between its press and its release; PC 2 clears it.
        release(K_2);
        if (!shift_held) release(QUOTES);
    } else if (code == LEFT_CTRL || code == RIGHT_CTRL) {
        release(CNTRL);
        release(CAPS);
    } else if (code == LEFT_SHIFT || code == RIGHT_SHIFT) {
        release(SHIFT);
        shift_held = 0;
    } else if (code >= 0 && code <= 50) {
        release_bits(key_table[code].row, static_cast<uint8_t>(~key_table[code].mask));
    }
}

uint8_t key_row(int row) {
    const uint16_t pressed = pressed_since[row].load(std::memory_order_relaxed);
    return static_cast<uint8_t>(key_matrix[row].load(std::memory_order_relaxed) & ~(pressed | pressed >> 8));
}

void keyboard_frame() {
    for (auto& row : pressed_since) {
        uint16_t was = row.load(std::memory_order_relaxed);
        while (!row.compare_exchange_weak(was, static_cast<uint16_t>(was << 8), std::memory_order_relaxed)) {
        }
    }
}

void keyboard_clear() {
    for (auto& row : pressed_since) row.store(0, std::memory_order_relaxed);
    for (auto& row : key_matrix) row.store(0xFF, std::memory_order_relaxed);
}

void key_event(int32_t code, int32_t pressed) {
    if (pressed == 0) {
        key_release(code);
    } else if (pressed == 1) {
        if ((code >= PC_F1 && code <= PC_F10) || code == PC_F11 || code == PC_F12) {
            if (code == PC_F1) post_request(REQUEST_LOAD);
            if (code == PC_F2 || code == PC_F3)
                post_request(shift_held ? eject_request(code - PC_F2) : insert_request(code - PC_F2));
            if (code == PC_F4) speed_presses.fetch_add(1, std::memory_order_acq_rel);
            if (code == PC_F6) mute_presses.fetch_add(1, std::memory_order_acq_rel);
            if (code == PC_F10) post_request(REQUEST_QUIT);
            if (code == PC_F11) post_request(REQUEST_RESET);
            if (code == PC_F12) post_request(REQUEST_NMI);
        } else {
            key_press(code);
        }
    }
}

}  // namespace orvane
