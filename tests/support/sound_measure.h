// Register programs and beeper toggles rendered through the synthesiser,
// and the measurements the tests make on what comes out: frequency by zero
// crossings, amplitude at a frequency by a single DFT bin, and the
// amplitude envelope over time.
#pragma once

#include <cstdint>
#include <vector>

namespace orvane::test {

constexpr uint64_t FRAME_TSTATES = 119808;

// A register write at a T-state: the address latch, then the register;
// with SELECT_ONLY the address latch alone.
constexpr int SELECT_ONLY = -1;
struct RegWrite {
    uint64_t t;
    uint8_t reg;
    int value;
};

// T-states of a time in seconds.
constexpr uint64_t at_seconds(double s) { return static_cast<uint64_t>(s * 6000000.0); }

// One channel of the output, as doubles.
struct Channel {
    std::vector<double> samples;
    // The part from `from` to `to` seconds.
    Channel slice(double from, double to) const;
    double seconds() const;
};

struct Stereo {
    Channel left, right;
};

// Renders from power-on for `seconds` of emulated time, a frame at a time,
// with the writes made at their T-states (they must be in order).
Stereo render(const std::vector<RegWrite>& writes, double seconds);
// The beeper switched at each T-state in turn, starting high.
Stereo render_beeper(const std::vector<uint64_t>& toggles, double seconds);
// What the sound in its present state gives from T-state `start` on, a
// frame at a time.
Stereo render_from(uint64_t start, double seconds);

// Interleaved left/right samples, as a WAV file holds them.
Stereo from_interleaved(const std::vector<int16_t>& samples);

// The times (in samples, interpolated) of the rising crossings of the mean.
std::vector<double> rising_crossings(const Channel& c);
// Rising crossings of the mean: their rate per second, and the frequency
// from the time between the first and the last (interpolated between
// samples). NaN when there are fewer than two.
double crossing_rate(const Channel& c);
double frequency(const Channel& c);
// The amplitude of the component at `hz` (a sine of amplitude A gives A).
double amplitude_at(const Channel& c, double hz);
// Peak-to-peak in consecutive windows of `window` seconds.
std::vector<double> peak_to_peak(const Channel& c, double window);
double rms(const Channel& c);

// 15625 * 2^octave / (511 - n): what the chip's tone generator is made for.
double tone_hz(int octave, int n);

}  // namespace orvane::test
