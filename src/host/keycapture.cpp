#include "host/keycapture.h"

#include "host/keyboard_host.h"

namespace orvane {

int32_t prefix_state = 0;
int32_t last_code = 0;
KeyCallback key_callback = nullptr;
int32_t keyboard_installed = 0;

// Keys sent with an E0 prefix, by the byte after the prefix: keypad Enter 96,
// right Ctrl 97, keypad / 98, Print Screen 99, right Alt 100, Ctrl+Break 101,
// Home 102, cursor Up 103, Page Up 104, cursor Left 105, cursor Right 106,
// End 107, cursor Down 108, Page Down 109, Insert 110, Delete 111, the
// Windows keys 112 and 113, Menu 114; 120 for the Shift codes the keyboard
// adds around the cursor block and Print Screen.
const uint8_t extended_codes[128] = {
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 0x00
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  96,  97,   0,   0,  // 0x10
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 120,   0,   0,   0,   0,   0,  // 0x20
      0,   0,   0,   0,   0,  98, 120,  99, 100,   0,   0,   0,   0,   0,   0,   0,  // 0x30
      0,   0,   0,   0,   0, 119, 101, 102, 103, 104,   0, 105,   0, 106,   0, 107,  // 0x40
    108, 109, 110, 111,   0,   0,   0,   0,   0,   0,   0, 112, 113, 114,   0,   0,  // 0x50
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 0x60
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 0x70
};

namespace {

constexpr int32_t PREFIX_NONE = 0, PREFIX_E0 = 1, PREFIX_E1 = 2;

// The byte after E1 (only the Pause key sends one) stands for this code.
constexpr uint8_t E1_CODE = 0x1E;

}  // namespace

void decode_scancode(uint8_t byte) {
    unsigned b = byte;
    if (prefix_state == PREFIX_E0) {
        b = (b & 0x80) | extended_codes[b & 0x7F];
        prefix_state = PREFIX_NONE;
    } else if (prefix_state == PREFIX_E1) {
        b = E1_CODE;
        prefix_state = PREFIX_NONE;
    } else if (b == 0xE0) {
        prefix_state = PREFIX_E0;
    } else if (b == 0xE1) {
        prefix_state = PREFIX_E1;
    }
    if (prefix_state != PREFIX_NONE || static_cast<int32_t>(b) == last_code) return;
    // Only a change gets through: a held key's repeated make codes are all
    // the same byte.
    last_code = static_cast<int32_t>(b);
    if (key_callback) key_callback(static_cast<int32_t>(b & 0x7F), (b & 0x80) ? 0 : 1);
}

void install_keyboard(KeyCallback callback) {
    if (keyboard_installed) return;
    keyboard_installed = 1;
    // Stored before the host starts delivering, so the first byte finds it.
    key_callback = callback;
    host_keyboard_install();
}

void remove_keyboard() {
    if (!keyboard_installed) return;
    keyboard_installed = 0;
    host_keyboard_remove();
}

}  // namespace orvane
