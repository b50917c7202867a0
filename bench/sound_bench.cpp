// What the sound costs the host: ten emulated seconds of a busy program
// (all six channels playing, both noise generators and both envelopes on,
// a tune's worth of register writes every frame and the beeper sounding a
// 1 kHz tone through it all) rendered a frame at a time, as the emulator
// does. Its peers in the same run: the same ten seconds with the chip
// silent, and plain copying of the same number of samples. The figure the
// sound is held to is host time per emulated second, as a share of one
// core; run from a Release build:
//
//     build-rel/bench/sound_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ratio_reporter.h"
#include "sam/frame.h"
#include "sound/sound.h"

namespace {

using namespace orvane;

constexpr int SECONDS = 10;
constexpr uint64_t FRAMES = SECONDS * SOUND_TSTATE_HZ / T_STATES_PER_FRAME;
constexpr uint64_t BEEPER_HALF_PERIOD = SOUND_TSTATE_HZ / 2000;

void write(uint64_t t, uint8_t reg, uint8_t value) {
    sound_select(t, reg);
    sound_write(t, value);
}

void start_busy_chip() {
    const uint8_t setup[][2] = {
        {0x00, 0xFF}, {0x01, 0xCC}, {0x02, 0xFF}, {0x03, 0x9F}, {0x04, 0xF9}, {0x05, 0xFF},
        {0x10, 0x43}, {0x11, 0x65}, {0x12, 0x27},  // octaves
        {0x14, 0x3F}, {0x15, 0x09},                // every tone, noise on channels 0 and 3
        {0x16, 0x20},                              // fast noise, generator 1 at 7.8 kHz
        {0x18, 0x8A}, {0x19, 0x9B},                // envelopes on, from the tones of 1 and 4
        {0x1C, 0x01}};
    for (const auto& w : setup) write(0, w[0], w[1]);
}

// A frame of a tune player: new notes on every channel and new amplitudes,
// written at the start of the frame as an interrupt handler would, then the
// beeper's toggles through the rest of it.
uint64_t busy_frame(uint64_t frame, uint64_t& next_toggle, bool& beeper) {
    const uint64_t start = frame * T_STATES_PER_FRAME, end = start + T_STATES_PER_FRAME;
    for (int ch = 0; ch < 6; ++ch) {
        const uint64_t t = start + 200 * static_cast<uint64_t>(ch);
        write(t, static_cast<uint8_t>(0x08 + ch), static_cast<uint8_t>(frame * 37 + ch * 41));
        write(t + 100, static_cast<uint8_t>(ch), static_cast<uint8_t>(0x88 + (frame + ch) % 8));
    }
    for (; next_toggle < end; next_toggle += BEEPER_HALF_PERIOD) {
        beeper = !beeper;
        sound_beeper(next_toggle, beeper);
    }
    return end;
}

void BM_SoundBusy(benchmark::State& state) {
    size_t samples = 0;
    for (auto _ : state) {
        sound_power_on();
        start_busy_chip();
        uint64_t next_toggle = 1000;
        bool beeper = false;
        for (uint64_t f = 0; f < FRAMES; ++f) {
            const SoundBlock b = sound_render(busy_frame(f, next_toggle, beeper));
            benchmark::DoNotOptimize(b.samples[0]);
            samples += b.frames;
        }
    }
    state.counters["samples"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SoundBusy)->Unit(benchmark::kMillisecond);

void BM_SoundSilent(benchmark::State& state) {
    for (auto _ : state) {
        sound_power_on();
        for (uint64_t f = 0; f < FRAMES; ++f) {
            const SoundBlock b = sound_render((f + 1) * T_STATES_PER_FRAME);
            benchmark::DoNotOptimize(b.samples[0]);
        }
    }
}
BENCHMARK(BM_SoundSilent)->Unit(benchmark::kMillisecond);

// The peer that does no synthesis: the same samples, a frame at a time,
// copied from one buffer to another.
void BM_SampleCopy(benchmark::State& state) {
    std::vector<int16_t> from(2 * 881, 1234), to(2 * 881);
    for (auto _ : state) {
        for (uint64_t f = 0; f < FRAMES; ++f) {
            std::memcpy(to.data(), from.data(), from.size() * sizeof(int16_t));
            benchmark::DoNotOptimize(to[f % to.size()]);
            benchmark::ClobberMemory();
        }
    }
}
BENCHMARK(BM_SampleCopy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    print_ratio(reporter, "busy sound / silent chip", "BM_SoundBusy", "BM_SoundSilent");
    print_ratio(reporter, "busy sound / plain copying of its samples", "BM_SoundBusy", "BM_SampleCopy");
    for (const char* name : {"BM_SoundBusy", "BM_SoundSilent"}) {
        const auto it = reporter.ns.find(name);
        if (it == reporter.ns.end()) continue;
        std::printf("%-58s %9.3f ms per emulated second = %.3f %% of one core\n", name, it->second / SECONDS / 1e6,
                    it->second / SECONDS / 1e9 * 100);
    }
    benchmark::Shutdown();
    return 0;
}
