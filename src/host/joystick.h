// A joystick or gamepad on the host (Allegro's joystick driver) as the
// machine's first joystick: the first stick's directions and any button.
#pragma once

#include <cstdint>

namespace orvane {

// Looks for one; with none there is nothing to poll, and nothing is said.
// Allegro and its timer must be installed first.
void joystick_open();
void joystick_close();
// Once a frame, on the main thread.
void joystick_poll();

struct JoystickReading {
    bool left, right, up, down;
    bool button;  // any of them
};
// The JOYSTICK_* bits of sam/keyboard.h for a reading.
uint8_t joystick_bits(const JoystickReading& r);

}  // namespace orvane
