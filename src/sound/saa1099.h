// The SAA1099 as the synthesiser runs it: its registers, six tone
// generators, two noise generators and two envelope generators, stepped in
// the chip's own 8 MHz clock from one event to the next rather than clock
// by clock. The caller runs the chip up to a clock (saa_step while
// saa_next_event() <= clock) before it writes at that clock.
#pragma once

#include <cstdint>

namespace orvane {

constexpr uint64_t SAA_CLOCK_HZ = 8000000;
constexpr uint64_t SAA_NEVER = UINT64_MAX;

// Output levels are in sixteenths of an amplitude step, so that an
// envelope (0-15) times an amplitude (0-15) stays a whole number: a channel
// at amplitude 15 without an envelope gives 240.
constexpr int SAA_CHANNEL_MAX = 15 * 16;

void saa_reset(uint64_t clock);
void saa_select(uint8_t reg);
void saa_write(uint64_t clock, uint8_t value);

uint64_t saa_next_event();
// Carries out every event due at saa_next_event().
void saa_step();

int saa_left();
int saa_right();

}  // namespace orvane
