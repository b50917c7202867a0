// Arbitrary byte streams from the keyboard through the scancode decoder into
// the key mapping. AddressSanitizer guards the matrix and the tables; the
// checks below hold after every byte:
// - the decoder hands on codes 0-127 with a pressed flag of 0 or 1 and is
//   left in one of its three prefix states;
// - row 8 never loses bits 5-7 (it has only five keys) and the spare row is
//   either untouched or wholly taken by a spare key;
// - the hotkeys post only quit or the non-maskable interrupt, and raise the
//   pending flags to 1 at most;
// and once the stream is over, letting go of every PC key (the Shift keys
// first, so that no release is read as a shifted one) leaves no emulated
// key down.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sam/frame.h"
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
    const uint8_t event = frame_event.load();
    check(event == EVENT_NONE || event == EVENT_QUIT || event == EVENT_NMI, "frame event", event);
    check(reset_pending.load() == 0 || reset_pending.load() == 1, "reset pending");
    check(load_pending.load() == 0 || load_pending.load() == 1, "load pending");
    check(shift_held == 0 || shift_held == 1, "shift held", shift_held);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (auto& row : key_matrix) row.store(0xFF);
    shift_held = 0;
    prefix_state = 0;
    last_code = 0;
    frame_event.store(EVENT_NONE);
    reset_pending.store(0);
    load_pending.store(0);
    key_callback = checked_key_event;

    for (size_t i = 0; i < size; ++i) {
        decode_scancode(data[i]);
        check_state();
    }

    key_event(0x2A, 0);
    key_event(0x36, 0);
    for (int32_t code = 0; code < 128; ++code) key_event(code, 0);
    for (int r = 0; r < KEY_ROWS; ++r) check(key_matrix[r].load() == 0xFF, "a key is still down in row", r);
    check(shift_held == 0, "shift still held");
    return 0;
}
