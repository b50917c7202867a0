/*
 * Holds the keyboard capture state; install_keyboard keeps the callback it is given, replacing the
 * one before.
 */
#include "sam/keycapture.h"

namespace orvane {

int32_t prefix_state = 0;
int32_t last_code = 0;
KeyCallback key_callback = nullptr;
const uint8_t extended_codes[128] = {};
int32_t keyboard_installed = 0;

void decode_scancode(uint8_t) {}
void install_keyboard(KeyCallback callback) { key_callback = callback; }
void remove_keyboard() {}

}  // namespace orvane
