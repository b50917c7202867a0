// Where the machine's sound goes each frame: the speakers (unless the sound
// setting is off, there is no sound device, F6 has muted them or the
// machine runs at max speed) and the recording the wav setting names
// (always, in emulated time).
#pragma once

#include <atomic>
#include <cstdint>

namespace orvane {

// Opens what the sound and wav settings ask for and registers
// audio_close to run at exit. Allegro must be initialised first; it is
// meant to run before the keyboard thread starts.
void audio_open();
void audio_close();

// The machine's sound up to T-state `until`, handed to the speakers and the
// recording; a pending F6 is carried out here, with a notice on stderr.
void audio_frame(uint64_t until);

// Max speed mutes the speakers and only them; the recording goes on.
void audio_max_speed(bool on);
// While the machine is paused the speakers are silent and fed silence
// (audio_idle, once a frame), and nothing is recorded: no emulated time
// passes.
void audio_pause(bool on);
void audio_idle();
bool audio_muted();

}  // namespace orvane
