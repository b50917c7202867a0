// The emulated keyboard matrix and the mapping of PC keys (by the codes of
// sam/pc_keys.h) onto it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace orvane {

constexpr int KEY_ROWS = 10;  // rows 0-8 and the spare row

// The keys down now, a bit clear for each; written bit by bit on the
// keyboard thread.
extern std::atomic<uint8_t> key_matrix[KEY_ROWS];
extern int32_t shift_held;
extern int32_t alt_held;

// A row as the machine reads it: the keys down now and every key pressed
// since the start of the frame before this one. A key pressed and let go
// between two scans of the keyboard is so still down for at least one
// whole frame, which holds one scan.
uint8_t key_row(int row);
// At each frame boundary: the presses of the frame that ended move on, the
// ones of the frame before are let go.
void keyboard_frame();
// Every key up and no press remembered: after a reset, or when the host's
// keys went elsewhere.
void keyboard_clear();

void key_event(int32_t code, int32_t pressed);

// The machine's first joystick, which is keys 6 to 0: the directions and
// fire held now, as JOYSTICK_* bits. Only changes press or release keys, so
// a PC key held on the same key is left alone while the stick rests.
enum : uint8_t { JOYSTICK_LEFT = 1, JOYSTICK_RIGHT = 2, JOYSTICK_DOWN = 4, JOYSTICK_UP = 8, JOYSTICK_FIRE = 16 };
void joystick_move(uint8_t held);
// The machine's own keys by the names they have on its keyboard: SHIFT,
// SYMBOL, CNTRL, EDIT, RETURN, SPACE, ESC, TAB, CAPS, DELETE, INV, F0-F9,
// UP, DOWN, LEFT, RIGHT, the letters A-Z, the digits 0-9 and MINUS, PLUS,
// EQUALS, QUOTES, SEMICOLON, COLON, COMMA, PERIOD; any case. The key as its
// row times 8 plus its bit, -1 for a name the keyboard has not.
int machine_key_named(std::string_view name);
// Straight onto the matrix, past the PC keys' mapping; a press is held for
// a frame's scan like any other.
void machine_key_down(int key);
void machine_key_up(int key);
void key_press(int32_t code);
void key_release(int32_t code);

}  // namespace orvane
