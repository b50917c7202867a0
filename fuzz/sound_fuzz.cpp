// The synthesiser on arbitrary streams of register selects, register writes
// and beeper changes at arbitrary T-states, some of them out of order. What
// it promises, checked after every render:
// - every render returns the samples from the last one up to its T-state,
//   no more and no fewer, so the output keeps emulated time;
// - at the end, with the chip switched off and the beeper low for a
//   second, the output has come back to silence (nothing drifts or stays
//   stuck).
#include <cstdint>

#include "fuzz_check.h"
#include "sound/sound.h"

using namespace orvane;

namespace {

constexpr uint64_t FRAME = 119808;

// Samples that start before T-state t, as the synthesiser counts them: in
// the chip's 8 MHz clock, sample k starting at k * 80000 / 441.
uint64_t samples_before(uint64_t t) { return (t / 3 * 4 + t % 3 * 4 / 3) * 441 / 80000; }

uint64_t rendered_to = 0;

void render(uint64_t until) {
    const SoundBlock b = sound_render(until);
    if (until > rendered_to) {
        check(b.frames == samples_before(until) - samples_before(rendered_to), "samples for the time rendered",
              static_cast<long>(b.frames));
        rendered_to = until;
    } else {
        check(b.frames == 0, "no samples for no time", static_cast<long>(b.frames));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sound_power_on();
    rendered_to = 0;
    uint64_t t = 0;
    for (size_t i = 0; i + 2 < size; i += 3) {
        const uint8_t op = data[i], value = data[i + 1];
        // Mostly forward, by up to 16320 T-states; now and then backward.
        if (op & 0x80)
            t -= t < data[i + 2] ? t : data[i + 2];
        else
            t += static_cast<uint64_t>(data[i + 2]) * 64;
        if (t > rendered_to + FRAME) render(rendered_to + FRAME);
        switch (op & 3) {
            case 0: sound_select(t, value); break;
            case 1: sound_write(t, value); break;
            case 2: sound_beeper(t, value & 1); break;
            default: render(t); break;
        }
    }
    const uint64_t end = (t > rendered_to ? t : rendered_to) + 1;
    sound_select(end, 0x1C);
    sound_write(end, 0x00);
    sound_beeper(end, false);
    for (uint64_t until = end + FRAME; until < end + 6000000; until += FRAME) render(until);
    const SoundBlock last = sound_render(end + 6000000);
    for (size_t k = 0; k < 2 * last.frames; ++k)
        check(last.samples[k] >= -2 && last.samples[k] <= 2, "silence at the end", last.samples[k]);
    return 0;
}
