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
extern int32_t alt_held;

void key_event(int32_t code, int32_t pressed);
void key_press(int32_t code);
void key_release(int32_t code);

}  // namespace orvane
