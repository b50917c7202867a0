#include "host/joystick.h"

#include <allegro.h>

#include <cstdlib>

#include "sam/keyboard.h"

namespace orvane {

namespace {

bool installed = false;

}  // namespace

uint8_t joystick_bits(const JoystickReading& r) {
    uint8_t bits = 0;
    // A stick cannot point both ways at once; a reading that says so (a
    // worn pad, a badly calibrated axis) points nowhere along that axis.
    if (r.left != r.right) bits |= r.left ? JOYSTICK_LEFT : JOYSTICK_RIGHT;
    if (r.up != r.down) bits |= r.up ? JOYSTICK_UP : JOYSTICK_DOWN;
    if (r.button) bits |= JOYSTICK_FIRE;
    return bits;
}

void joystick_open() {
    if (installed || !system_driver) return;
    if (install_joystick(JOY_TYPE_AUTODETECT) != 0) return;
    if (num_joysticks < 1) {
        remove_joystick();
        return;
    }
    installed = true;
    std::atexit(joystick_close);
}

void joystick_close() {
    if (!installed) return;
    installed = false;
    remove_joystick();
}

void joystick_poll() {
    if (!installed || poll_joystick() != 0) return;
    const JOYSTICK_INFO& j = joy[0];
    JoystickReading r{};
    if (j.num_sticks > 0) {
        const JOYSTICK_STICK_INFO& s = j.stick[0];
        if (s.num_axis > 0) r.left = s.axis[0].d1, r.right = s.axis[0].d2;
        if (s.num_axis > 1) r.up = s.axis[1].d1, r.down = s.axis[1].d2;
    }
    for (int b = 0; b < j.num_buttons; ++b) r.button = r.button || j.button[b].b;
    joystick_move(joystick_bits(r));
}

}  // namespace orvane
