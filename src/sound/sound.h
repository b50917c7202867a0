// The machine's sound: the SAA1099 chip and the beeper, synthesised in
// emulated time. Every change arrives stamped with the processor's T-state
// (6 MHz) at which it happened, and the output is rendered as 44.1 kHz
// stereo 16-bit samples up to a given T-state, a frame at a time.
//
// Stamps must not go backwards; one that does takes effect at the latest
// stamp (or render) before it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane {

constexpr uint64_t SOUND_TSTATE_HZ = 6000000;
constexpr int SOUND_RATE = 44100;

// The state the machine is switched on in: every chip register 0, the
// beeper low, time at T-state 0 and no samples pending.
void sound_power_on();
// The chip and the beeper back to their power-on state at `t`, with time
// and the output running on, so a reset never leaves a note hanging.
void sound_reset(uint64_t t);

// The chip's address latch (port 0x1FF) and the register it selects
// (port 0xFF).
void sound_select(uint64_t t, uint8_t reg);
void sound_write(uint64_t t, uint8_t value);
// Bit 4 of port 254.
void sound_beeper(uint64_t t, bool high);

// Interleaved left/right samples; valid until the next call into the sound.
struct SoundBlock {
    const int16_t* samples;
    size_t frames;
};

// Runs the sound up to T-state `until` and returns the samples from the
// previous call's `until` up to this one. Samples lag the stamps by a fixed
// 15 samples (0.34 ms), the band-limiting filter's delay. The buffer holds
// about nine frames: samples beyond that, when the caller waits longer
// between calls, are lost.
SoundBlock sound_render(uint64_t until);

// Runs the sound up to T-state `until` as sound_render does, but makes no
// samples: for a machine whose output nobody hears or records. The samples
// after it start from silence, as the output's DC has had time to go.
void sound_skip(uint64_t until);

}  // namespace orvane
