#include "host/keyboard_host.h"

#include <allegro.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "host/keycapture.h"
#include "sam/events.h"

namespace orvane {

namespace {

enum Kind : uint8_t { NO_KEY, PLAIN, EXTENDED, PRINT_SCREEN, PAUSE };

struct HostKey {
    Kind kind;
    uint8_t code;  // the make code; after E0 for the extended keys
};

constexpr std::array<HostKey, KEY_MAX> make_host_keys() {
    std::array<HostKey, KEY_MAX> t{};
    auto plain = [&t](int key, uint8_t code) { t[key] = {PLAIN, code}; };
    auto extended = [&t](int key, uint8_t code) { t[key] = {EXTENDED, code}; };

    const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i) plain(KEY_A + i, letters[i]);
    plain(KEY_0, 0x0B);
    for (int i = 1; i <= 9; ++i) plain(KEY_0 + i, static_cast<uint8_t>(0x01 + i));
    const uint8_t pad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    for (int i = 0; i < 10; ++i) plain(KEY_0_PAD + i, pad[i]);
    for (int i = 0; i < 10; ++i) plain(KEY_F1 + i, static_cast<uint8_t>(0x3B + i));
    plain(KEY_F11, 0x57);
    plain(KEY_F12, 0x58);

    plain(KEY_ESC, 0x01);
    plain(KEY_TILDE, 0x29);
    plain(KEY_MINUS, 0x0C);
    plain(KEY_EQUALS, 0x0D);
    plain(KEY_BACKSPACE, 0x0E);
    plain(KEY_TAB, 0x0F);
    plain(KEY_OPENBRACE, 0x1A);
    plain(KEY_CLOSEBRACE, 0x1B);
    plain(KEY_ENTER, 0x1C);
    plain(KEY_COLON, 0x27);
    plain(KEY_QUOTE, 0x28);
    plain(KEY_BACKSLASH, 0x2B);
    plain(KEY_BACKSLASH2, 0x56);
    plain(KEY_COMMA, 0x33);
    plain(KEY_STOP, 0x34);
    plain(KEY_SLASH, 0x35);
    plain(KEY_SPACE, 0x39);

    extended(KEY_INSERT, 0x52);
    extended(KEY_DEL, 0x53);
    extended(KEY_HOME, 0x47);
    extended(KEY_END, 0x4F);
    extended(KEY_PGUP, 0x49);
    extended(KEY_PGDN, 0x51);
    extended(KEY_LEFT, 0x4B);
    extended(KEY_RIGHT, 0x4D);
    extended(KEY_UP, 0x48);
    extended(KEY_DOWN, 0x50);

    extended(KEY_SLASH_PAD, 0x35);
    plain(KEY_ASTERISK, 0x37);
    plain(KEY_MINUS_PAD, 0x4A);
    plain(KEY_PLUS_PAD, 0x4E);
    plain(KEY_DEL_PAD, 0x53);
    extended(KEY_ENTER_PAD, 0x1C);
    t[KEY_PRTSCR] = {PRINT_SCREEN, 0x37};
    // The Pause key sends E1 1D 45 E1 9D C5 on a PC, but the decoder turns
    // the byte after each E1 into the make code of A, which would leave A
    // held in the matrix with no release to follow. The key has no emulated
    // counterpart: it pauses the emulator, past the decoder.
    t[KEY_PAUSE] = {PAUSE, 0};

    // Keys of Brazilian and Japanese keyboards.
    plain(KEY_ABNT_C1, 0x73);
    plain(KEY_YEN, 0x7D);
    plain(KEY_KANA, 0x70);
    plain(KEY_CONVERT, 0x79);
    plain(KEY_NOCONVERT, 0x7B);

    plain(KEY_LSHIFT, 0x2A);
    plain(KEY_RSHIFT, 0x36);
    plain(KEY_LCONTROL, 0x1D);
    extended(KEY_RCONTROL, 0x1D);
    plain(KEY_ALT, 0x38);
    extended(KEY_ALTGR, 0x38);
    extended(KEY_LWIN, 0x5B);
    extended(KEY_RWIN, 0x5C);
    extended(KEY_MENU, 0x5D);
    plain(KEY_SCRLOCK, 0x46);
    plain(KEY_NUMLOCK, 0x45);
    plain(KEY_CAPSLOCK, 0x3A);
    return t;
}

constexpr std::array<HostKey, KEY_MAX> host_keys = make_host_keys();

bool allegro_keyboard_ours = false;
std::atomic<bool> keys_to_machine{true};

}  // namespace

void host_keys_to_machine(bool on) { keys_to_machine.store(on, std::memory_order_release); }

void host_key_change(int scancode) {
    if (!keys_to_machine.load(std::memory_order_acquire)) return;
    const int key = scancode & 0x7F;
    const uint8_t up = (scancode & 0x80) ? 0x80 : 0x00;
    if (key >= KEY_MAX) return;
    const HostKey k = host_keys[key];
    switch (k.kind) {
        case PLAIN:
            decode_scancode(static_cast<uint8_t>(k.code | up));
            break;
        case EXTENDED:
            decode_scancode(0xE0);
            decode_scancode(static_cast<uint8_t>(k.code | up));
            break;
        case PRINT_SCREEN:
            // Sent with the added Left Shift around it, as a PC keyboard
            // does for the key alone.
            if (!up) {
                decode_scancode(0xE0);
                decode_scancode(0x2A);
                decode_scancode(0xE0);
                decode_scancode(0x37);
            } else {
                decode_scancode(0xE0);
                decode_scancode(0xB7);
                decode_scancode(0xE0);
                decode_scancode(0xAA);
            }
            break;
        case PAUSE:
            // Allegro's X driver reports Pause as a toggle: a press at one
            // push of the key, the release at the next. Each is a push.
            pause_presses.fetch_add(1, std::memory_order_acq_rel);
            break;
        case NO_KEY:
            break;
    }
}

void host_keyboard_install() {
    if (allegro_keyboard_ours || !system_driver) return;
    if (::install_keyboard() != 0) return;
    allegro_keyboard_ours = true;
    keyboard_lowlevel_callback = host_key_change;
}

void host_keyboard_remove() {
    if (!allegro_keyboard_ours) return;
    keyboard_lowlevel_callback = nullptr;
    ::remove_keyboard();
    allegro_keyboard_ours = false;
}

}  // namespace orvane
