// Arbitrary byte streams from the keyboard through the scancode decoder into
// the key mapping. AddressSanitizer guards the matrix and the tables; the
// checks below hold after every byte:
// - the decoder hands on codes 0-127 with a pressed flag of 0 or 1 and is
//   left in one of its three prefix states;
// - row 8 never loses bits 5-7 (it has only five keys) and the spare row is
//   either untouched or wholly taken by a spare key;
// - the hotkeys post only the requests there are;
// and once the stream is over, letting go of every PC key (the Shift keys
// first, so that no release is read as a shifted one) leaves no emulated
// key down, and two frame boundaries later none is remembered either.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sam/events.h"
#include "sam/keyboard.h"
#include "host/keycapture.h"
#include "fuzz_check.h"

using namespace orvane;

namespace {

void checked_key_event(int32_t code, int32_t pressed) {
    check(code >= 0 && code <= 127, "code out of range", code);
    check(pressed == 0 || pressed == 1, "pressed flag", pressed);
    key_event(code, pressed);
}

void check_state() {
    check(prefix_state >= 0 && prefix_state <= 2, "prefix state", prefix_state);
    check(last_code >= 0 && last_code <= 255, "last code", last_code);
    check((key_matrix[8].load() & 0xE0) == 0xE0, "row 8 bits 5-7", key_matrix[8].load());
    const uint8_t spare = key_matrix[9].load();
    check(spare == 0xFF || spare == 0x00, "spare row", spare);
    constexpr uint32_t all = REQUEST_QUIT | REQUEST_NMI | REQUEST_RESET | REQUEST_LOAD | insert_request(0) |
                             insert_request(1) | eject_request(0) | eject_request(1);
    const uint32_t requests = machine_requests.load();
    check((requests & ~all) == 0, "requests", static_cast<int>(requests));
    check(shift_held == 0 || shift_held == 1, "shift held", shift_held);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    keyboard_clear();
    shift_held = 0;
    prefix_state = 0;
    last_code = 0;
    machine_requests.store(0);
    key_callback = checked_key_event;

    for (size_t i = 0; i < size; ++i) {
        decode_scancode(data[i]);
        check_state();
    }

    key_event(0x2A, 0);
    key_event(0x36, 0);
    for (int32_t code = 0; code < 128; ++code) key_event(code, 0);
    for (int r = 0; r < KEY_ROWS; ++r) check(key_matrix[r].load() == 0xFF, "a key is still down in row", r);
    keyboard_frame();
    keyboard_frame();
    for (int r = 0; r < KEY_ROWS; ++r) check(key_row(r) == 0xFF, "a press is still remembered in row", r);
    check(shift_held == 0, "shift still held");
    return 0;
}
