// The host's keyboard as a PC keyboard: each key change that Allegro's
// keyboard driver reports is sent to decode_scancode as the bytes of
// scancode set 1 that a PC keyboard sends for that key.
#pragma once

namespace orvane {

// Starts and stops Allegro's keyboard driver with host_key_change as its
// low-level callback. Allegro must be initialised (display_init) first;
// without it there is no host keyboard and nothing is installed.
void host_keyboard_install();
void host_keyboard_remove();

// While off (a dialog of the emulator's own is open) the host's keys go to
// Allegro alone and not to the machine.
void host_keys_to_machine(bool on);

// Allegro's low-level callback: an Allegro KEY_* scancode, bit 7 set for a
// release.
void host_key_change(int scancode);

}  // namespace orvane
