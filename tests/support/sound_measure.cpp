/*
 * Plays timed register writes or beeper toggles into the synthesiser and measures the samples that
 * come back. render and render_beeper power the sound on first, while render_from carries on from
 * the state it finds; all three share one loop that hands over a frame's events before asking for
 * its samples. The measurements need only a Channel, so they work equally on samples from
 * from_interleaved.
 */
#include "sound_measure.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sound/sound.h"

namespace orvane::test {

// Both ends are cut to the samples there are, and a `to` before `from` gives an empty channel.
Channel Channel::slice(double from, double to) const {
    const size_t a = std::min(samples.size(), static_cast<size_t>(from * SOUND_RATE));
    const size_t b = std::min(samples.size(), static_cast<size_t>(to * SOUND_RATE));
    Channel c;
    c.samples.assign(samples.begin() + static_cast<long>(a), samples.begin() + static_cast<long>(std::max(a, b)));
    return c;
}

double Channel::seconds() const { return static_cast<double>(samples.size()) / SOUND_RATE; }

namespace {

template <typename Event>
Stereo render_with(uint64_t start, double seconds, Event&& event_before) {
    Stereo s;
    const uint64_t end = start + static_cast<uint64_t>(seconds * SOUND_TSTATE_HZ);
    // A length of 2.5 frames renders three blocks, the last cut short at `end`. The callback still
    // gets the full frame's end, so events between `end` and that boundary are issued too.
    for (uint64_t frame_end = start + FRAME_TSTATES;; frame_end += FRAME_TSTATES) {
        event_before(frame_end);
        const SoundBlock b = sound_render(std::min(frame_end, end));
        for (size_t i = 0; i < b.frames; ++i) {
            s.left.samples.push_back(b.samples[2 * i]);
            s.right.samples.push_back(b.samples[2 * i + 1]);
        }
        if (frame_end >= end) break;
    }
    return s;
}

}  // namespace

Stereo render(const std::vector<RegWrite>& writes, double seconds) {
    sound_power_on();
    size_t next = 0;
    return render_with(0, seconds, [&](uint64_t frame_end) {
        // `next` outlives the callback, so each frame resumes where the last stopped. The loop
        // halts at the first write not yet due, which is why order matters: a write at 100 listed
        // after one at 200000 would wait for the second frame.
        for (; next < writes.size() && writes[next].t < frame_end; ++next) {
            sound_select(writes[next].t, writes[next].reg);
            if (writes[next].value != SELECT_ONLY) sound_write(writes[next].t, static_cast<uint8_t>(writes[next].value));
        }
    });
}

Stereo render_beeper(const std::vector<uint64_t>& toggles, double seconds) {
    sound_power_on();
    size_t next = 0;
    return render_with(0, seconds, [&](uint64_t frame_end) {
        // Toggles with an even index set the beeper high, those with an odd index low.
        for (; next < toggles.size() && toggles[next] < frame_end; ++next) sound_beeper(toggles[next], next % 2 == 0);
    });
}

Stereo from_interleaved(const std::vector<int16_t>& samples) {
    Stereo s;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        s.left.samples.push_back(samples[i]);
        s.right.samples.push_back(samples[i + 1]);
    }
    return s;
}

Stereo render_from(uint64_t start, double seconds) {
    return render_with(start, seconds, [](uint64_t) {});
}

namespace {

double mean(const std::vector<double>& v) {
    double m = 0;
    for (double x : v) m += x;
    return v.empty() ? 0 : m / static_cast<double>(v.size());
}

}  // namespace

std::vector<double> rising_crossings(const Channel& c) {
    const double m = mean(c.samples);
    std::vector<double> at;
    for (size_t i = 1; i < c.samples.size(); ++i) {
        const double a = c.samples[i - 1] - m, b = c.samples[i] - m;
        // A sample exactly on the mean counts as above it, so a crossing is counted once and a - b
        // is never zero. With a = -1 and b = 3 the crossing lies 0.25 of a sample after i - 1.
        if (a < 0 && b >= 0) at.push_back(static_cast<double>(i - 1) + a / (a - b));
    }
    return at;
}

double crossing_rate(const Channel& c) {
    return static_cast<double>(rising_crossings(c).size()) / c.seconds();
}

double frequency(const Channel& c) {
    const std::vector<double> at = rising_crossings(c);
    if (at.size() < 2) return std::numeric_limits<double>::quiet_NaN();
    // Crossings bound the periods, so 11 of them spanning 1000 samples make 10 periods of 100
    // samples.
    return static_cast<double>(at.size() - 1) * SOUND_RATE / (at.back() - at.front());
}

double amplitude_at(const Channel& c, double hz) {
    // A Hann window keeps a strong tone elsewhere from leaking into the bin.
    double re = 0, im = 0, wsum = 0;
    const double n = static_cast<double>(c.samples.size());
    for (size_t i = 0; i < c.samples.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / n);
        const double a = 2 * M_PI * hz * static_cast<double>(i) / SOUND_RATE;
        re += w * c.samples[i] * std::cos(a);
        im += w * c.samples[i] * std::sin(a);
        wsum += w;
    }
    // Dividing by the window's sum undoes its weighting, and the 2 makes up for a sine averaging
    // half its amplitude against a matching one. hypot makes the phase irrelevant.
    return 2 * std::hypot(re, im) / wsum;
}

std::vector<double> peak_to_peak(const Channel& c, double window) {
    std::vector<double> out;
    const size_t w = static_cast<size_t>(window * SOUND_RATE);
    // A partial window at the end is dropped. `window` must cover at least one sample, or i would
    // not advance.
    for (size_t i = 0; i + w <= c.samples.size(); i += w) {
        const auto [lo, hi] = std::minmax_element(c.samples.begin() + static_cast<long>(i),
                                                  c.samples.begin() + static_cast<long>(i + w));
        out.push_back(*hi - *lo);
    }
    return out;
}

double rms(const Channel& c) {
    // Taking the mean off leaves a constant offset out of the result.
    const double m = mean(c.samples);
    double s = 0;
    for (double x : c.samples) s += (x - m) * (x - m);
    return c.samples.empty() ? 0 : std::sqrt(s / static_cast<double>(c.samples.size()));
}

// Octave 3 with n 11 gives 15625 * 8 / 500 = 250 Hz; n must stay below 511.
double tone_hz(int octave, int n) { return 15625.0 * (1 << octave) / (511 - n); }

}  // namespace orvane::test
