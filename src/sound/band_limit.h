// The output stage. The chip and the beeper give a level that changes in
// steps at exact clock times; each step is drawn into the 44.1 kHz samples
// as a band-limited step (a Kaiser-windowed sinc, cut off at 19.8 kHz), so
// that tones above a few kHz do not fold back as audible aliases. Then, as
// the coupling capacitors of a real output do, a high-pass at about 2 Hz
// takes out the level's DC, so that sound starting or stopping does not
// leave the output offset.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane {

// Steps are placed in the 8 MHz chip clock: sample k starts at chip clock
// k * 80000 / 441.
constexpr uint64_t BAND_CLOCK_UNITS = 80000;
constexpr uint64_t BAND_SAMPLE_UNITS = 441;
constexpr int BAND_DELAY = 15;  // samples

// Everything back to silence at chip clock `clock`, nothing pending.
void band_reset(uint64_t clock);
// The output level is (left, right) from chip clock `clock` on. Levels are
// in the chip's units (sixteenths of an amplitude step).
void band_level(uint64_t clock, int left, int right);
// Completes every sample that starts before chip clock `clock`.
void band_finish(uint64_t clock);

// Passes every sample that starts before chip clock `clock` without making
// it: the steps drawn so far are settled and the output is taken as having
// long forgotten its DC, so the next samples made start from silence.
void band_skip(uint64_t clock);

// The completed samples since the last band_take, interleaved left/right;
// those that found the buffer full are lost.
const int16_t* band_take(size_t& frames);

}  // namespace orvane
