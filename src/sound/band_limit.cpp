#include "sound/band_limit.h"

#include <cmath>

#include "sound/sound.h"

namespace orvane {

namespace {

constexpr int TAPS = 32;
constexpr int PHASES = 1024;
constexpr int HALF_WIDTH = BAND_DELAY;  // of the windowed sinc, in samples
constexpr double CUTOFF = 0.45;         // of the sample rate
constexpr double KAISER_BETA = 9.0;
constexpr int64_t ONE = 1 << 16;        // a whole step in the kernel's units

// The chip's full scale (six channels at 15, 240 units each) and the beeper
// stay below 16-bit full scale even with the band-limited step's overshoot.
constexpr double GAIN = 15.0;
constexpr double HIGH_PASS_HZ = 2.0;

constexpr int RING = 8192;  // samples, a power of two
constexpr int OUT_FRAMES = 8192;

// kernel[p][j]: how much of a unit step that happens p/PHASES of a sample
// after the start of sample i reaches sample i + j. Each row sums to ONE
// exactly, so the running sum of the steps holds no rounding drift.
int32_t kernel[PHASES][TAPS];
bool kernel_ready = false;

int64_t ring[RING][2];
uint64_t finished;  // the first sample not yet completed
int64_t sum[2];
int last[2];
double hp_in[2], hp_out[2];
double hp_pole;

int16_t out[OUT_FRAMES * 2];
size_t out_frames;
bool out_taken;

// The modified Bessel function I0 by its power series, which converges fast
// for the window's arguments (0 to KAISER_BETA).
double bessel_i0(double x) {
    double term = 1.0, total = 1.0;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        total += term;
    }
    return total;
}

double windowed_sinc(double x) {
    if (std::fabs(x) >= HALF_WIDTH) return 0.0;
    const double u = x / HALF_WIDTH;
    const double w = bessel_i0(KAISER_BETA * std::sqrt(1.0 - u * u)) / bessel_i0(KAISER_BETA);
    const double a = 2.0 * M_PI * CUTOFF * x;
    return 2.0 * CUTOFF * (x == 0.0 ? 1.0 : std::sin(a) / a) * w;
}

void build_kernel() {
    // The integral of the windowed sinc, the band-limited step, on a grid of
    // 1/PHASES of a sample over its whole width.
    constexpr int POINTS = 2 * HALF_WIDTH * PHASES;
    static double step[POINTS + 1];
    constexpr double dx = 1.0 / PHASES;
    constexpr int SUB = 4;
    step[0] = 0.0;
    for (int i = 0; i < POINTS; ++i) {
        double area = 0.0;
        for (int s = 0; s < SUB; ++s) area += windowed_sinc(-HALF_WIDTH + (i + (s + 0.5) / SUB) * dx);
        step[i + 1] = step[i] + area * dx / SUB;
    }
    const double total = step[POINTS];
    auto step_at = [&](int grid) {
        if (grid <= 0) return 0.0;
        if (grid >= POINTS) return 1.0;
        return step[grid] / total;
    };
    for (int p = 0; p < PHASES; ++p) {
        int64_t row = 0;
        double previous = 0.0;
        for (int j = 0; j < TAPS; ++j) {
            // Sample i + j sees the step at j - phase - delay samples from its centre.
            const double now = step_at((j - BAND_DELAY) * PHASES - p + HALF_WIDTH * PHASES);
            kernel[p][j] = static_cast<int32_t>(std::lround((now - previous) * ONE));
            row += kernel[p][j];
            previous = now;
        }
        kernel[p][TAPS / 2] += static_cast<int32_t>(ONE - row);
    }
    kernel_ready = true;
}

int16_t to_sample(int c, double level) {
    const double y = level - hp_in[c] + hp_pole * hp_out[c];
    hp_in[c] = level;
    hp_out[c] = y;
    const double v = std::lround(y * GAIN);
    return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

void complete(uint64_t upto) {
    if (out_taken) {
        out_frames = 0;
        out_taken = false;
    }
    for (; finished < upto; ++finished) {
        int64_t* cell = ring[finished & (RING - 1)];
        int16_t s[2];
        for (int c = 0; c < 2; ++c) {
            sum[c] += cell[c];
            cell[c] = 0;
            s[c] = to_sample(c, static_cast<double>(sum[c]) / ONE);
        }
        if (out_frames == OUT_FRAMES) continue;
        out[2 * out_frames] = s[0];
        out[2 * out_frames + 1] = s[1];
        ++out_frames;
    }
}

}  // namespace

void band_reset(uint64_t clock) {
    if (!kernel_ready) build_kernel();
    for (auto& cell : ring) cell[0] = cell[1] = 0;
    finished = clock * BAND_SAMPLE_UNITS / BAND_CLOCK_UNITS;
    sum[0] = sum[1] = 0;
    last[0] = last[1] = 0;
    hp_in[0] = hp_in[1] = hp_out[0] = hp_out[1] = 0.0;
    hp_pole = 1.0 - 2.0 * M_PI * HIGH_PASS_HZ / SOUND_RATE;
    out_frames = 0;
    out_taken = false;
}

void band_level(uint64_t clock, int left, int right) {
    const int64_t dl = left - last[0], dr = right - last[1];
    if (dl == 0 && dr == 0) return;
    last[0] = left;
    last[1] = right;
    const uint64_t position = clock * BAND_SAMPLE_UNITS;
    const uint64_t first = position / BAND_CLOCK_UNITS;
    const int phase = static_cast<int>((position % BAND_CLOCK_UNITS) * PHASES / BAND_CLOCK_UNITS);
    // Room for the step's whole width: samples before it are complete.
    if (first + TAPS > finished + RING) complete(first);
    const int32_t* k = kernel[phase];
    for (int j = 0; j < TAPS; ++j) {
        int64_t* cell = ring[(first + j) & (RING - 1)];
        cell[0] += dl * k[j];
        cell[1] += dr * k[j];
    }
}

void band_skip(uint64_t clock) {
    const uint64_t upto = clock * BAND_SAMPLE_UNITS / BAND_CLOCK_UNITS;
    if (upto <= finished) return;
    // Past a ring's worth every pending step has been passed.
    for (uint64_t i = finished; i < upto && i < finished + RING; ++i) {
        int64_t* cell = ring[i & (RING - 1)];
        sum[0] += cell[0];
        sum[1] += cell[1];
        cell[0] = cell[1] = 0;
    }
    finished = upto;
    for (int c = 0; c < 2; ++c) {
        hp_in[c] = static_cast<double>(sum[c]) / ONE;
        hp_out[c] = 0.0;
    }
    if (out_taken) {
        out_frames = 0;
        out_taken = false;
    }
}

void band_finish(uint64_t clock) {
    const uint64_t upto = clock * BAND_SAMPLE_UNITS / BAND_CLOCK_UNITS;
    if (upto > finished) complete(upto);
}

const int16_t* band_take(size_t& frames) {
    if (out_taken) out_frames = 0;
    frames = out_frames;
    out_taken = true;
    return out;
}

}  // namespace orvane
