#include "sam/keyboard.h"

namespace orvane {

std::atomic<uint8_t> key_matrix[KEY_ROWS];
int32_t shift_held = 0;
const KeyTableEntry key_table[51] = {};

void key_event(int32_t, int32_t) {}
void key_press(int32_t) {}
void key_release(int32_t) {}

}  // namespace orvane
