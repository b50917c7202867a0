// Decoding of PC scancode set 1 into key changes, and the capture of the
// host keyboard that feeds it.
#pragma once

#include <cstdint>

namespace orvane {

using KeyCallback = void (*)(int32_t code, int32_t pressed);

extern int32_t prefix_state;
extern int32_t last_code;
extern KeyCallback key_callback;
extern const uint8_t extended_codes[128];
extern int32_t keyboard_installed;

void decode_scancode(uint8_t byte);
// Named after the PC routines they stand for; Allegro has functions of the
// same names in the global namespace.
void install_keyboard(KeyCallback callback);
void remove_keyboard();

}  // namespace orvane
