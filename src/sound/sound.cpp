#include "sound/sound.h"

#include "sound/band_limit.h"
#include "sound/saa1099.h"

namespace orvane {

namespace {

// The beeper as loud as two of the chip's channels at full amplitude.
constexpr int BEEPER_LEVEL = 2 * SAA_CHANNEL_MAX;

uint64_t now;  // the chip clock the sound has run to
bool beeper_high;

// 6 MHz T-states in the chip's 8 MHz clock, without overflowing for any
// stamp a machine will reach.
uint64_t chip_clock(uint64_t t) { return t / 3 * 4 + t % 3 * 4 / 3; }

void output(uint64_t clock) {
    const int beeper = beeper_high ? BEEPER_LEVEL : 0;
    band_level(clock, saa_left() + beeper, saa_right() + beeper);
}

void run_to(uint64_t t) {
    const uint64_t target = chip_clock(t);
    if (target <= now) return;
    while (saa_next_event() <= target) {
        const uint64_t clock = saa_next_event();
        saa_step();
        output(clock);
    }
    now = target;
}

}  // namespace

void sound_power_on() {
    now = 0;
    beeper_high = false;
    band_reset(0);
    saa_reset(0);
}

void sound_reset(uint64_t t) {
    run_to(t);
    beeper_high = false;
    saa_reset(now);
    output(now);
}

void sound_select(uint64_t t, uint8_t reg) {
    run_to(t);
    saa_select(reg);
    output(now);
}

void sound_write(uint64_t t, uint8_t value) {
    run_to(t);
    saa_write(now, value);
    output(now);
}

void sound_beeper(uint64_t t, bool high) {
    run_to(t);
    beeper_high = high;
    output(now);
}

SoundBlock sound_render(uint64_t until) {
    run_to(until);
    // A write stamped later than `until` has run the sound further; its
    // samples wait for the render that reaches them.
    band_finish(chip_clock(until));
    size_t frames = 0;
    const int16_t* samples = band_take(frames);
    return {samples, frames};
}

void sound_skip(uint64_t until) {
    run_to(until);
    band_skip(chip_clock(until));
}

}  // namespace orvane
