// The emulated keyboard matrix and the mapping of PC keys (by the codes of
// sam/pc_keys.h) onto it.
#pragma once

#include <atomic>
#include <cstdint>

namespace orvane {

constexpr int KEY_ROWS = 10;  // rows 0-8 and the spare row

// Written bit by bit on the keyboard thread, read by port_in.
extern std::atomic<uint8_t> key_matrix[KEY_ROWS];
extern int32_t shift_held;

void key_event(int32_t code, int32_t pressed);

// The machine's first joystick, which is keys 6 to 0: the directions and
// fire held now, as JOYSTICK_* bits. Only changes press or release keys, so
// a PC key held on the same key is left alone while the stick rests.
enum : uint8_t { JOYSTICK_LEFT = 1, JOYSTICK_RIGHT = 2, JOYSTICK_DOWN = 4, JOYSTICK_UP = 8, JOYSTICK_FIRE = 16 };
void joystick_move(uint8_t held);
void key_press(int32_t code);
void key_release(int32_t code);

}  // namespace orvane
