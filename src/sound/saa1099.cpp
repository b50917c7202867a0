#include "sound/saa1099.h"

namespace orvane {

namespace {

constexpr int CHANNELS = 6;

// The chip's registers by their address, and the bits of two of them.
enum : uint8_t {
    REG_TONE = 0x08, REG_OCTAVE = 0x10, REG_TONE_ENABLE = 0x14, REG_NOISE_ENABLE = 0x15,
    REG_NOISE_CLOCK = 0x16, REG_ENVELOPE = 0x18, REG_CONTROL = 0x1C,
};
enum : uint8_t { CONTROL_SOUND_ON = 0x01, CONTROL_SYNC = 0x02 };
enum : uint8_t { ENV_RIGHT_INVERTED = 0x01, ENV_THREE_BITS = 0x10, ENV_EXTERNAL_CLOCK = 0x20, ENV_ON = 0x80 };

// The noise clock that follows a tone generator instead of a fixed rate.
constexpr int NOISE_FROM_TONE = 3;

struct Tone {
    uint64_t next;  // the clock of the next edge
    bool high;
};

struct Noise {
    uint32_t lfsr;
    uint64_t next;  // the next shift at a fixed rate
};

struct Envelope {
    uint8_t step;
    uint8_t left, right;  // 0-15
};

uint8_t regs[32];
uint8_t address;
Tone tone[CHANNELS];
Noise noise[2];
Envelope envelope[2];
bool held;
// Where the fixed noise rates count from: power-on or the end of a sync.
uint64_t prescaler_origin;
uint64_t next_event;
int left_level, right_level;

int octave(int ch) { return (regs[REG_OCTAVE + ch / 2] >> ((ch & 1) * 4)) & 7; }

// Half a period of f = 15625 * 2^octave / (511 - n) Hz, in 8 MHz clocks.
uint64_t half_period(int ch) { return static_cast<uint64_t>(511 - regs[REG_TONE + ch]) << (8 - octave(ch)); }

int noise_clock(int g) { return (regs[REG_NOISE_CLOCK] >> (4 * g)) & 3; }
uint64_t noise_period(int g) { return 256u << noise_clock(g); }
bool noise_heard(int g) { return (regs[REG_NOISE_ENABLE] >> (3 * g)) & 7; }

// A 17-bit maximal-length shift register; its low bit is the output.
void shift_noise(int g) {
    const uint32_t x = noise[g].lfsr;
    noise[g].lfsr = (x >> 1) | (((x ^ (x >> 3)) & 1) << 16);
}

// A fixed-rate noise generator that no channel listens to is not stepped:
// its sequence is random to the listener either way, and idle it costs
// nothing.
void schedule_noise(int g, uint64_t clock) {
    if (held || noise_clock(g) == NOISE_FROM_TONE || !noise_heard(g)) {
        noise[g].next = SAA_NEVER;
        return;
    }
    const uint64_t p = noise_period(g);
    noise[g].next = prescaler_origin + ((clock - prescaler_origin) / p + 1) * p;
}

uint8_t envelope_reg(int e) { return regs[REG_ENVELOPE + e]; }
bool envelope_on(int e) { return envelope_reg(e) & ENV_ON; }

// The level of each shape at a step; a single shape ends on its last step
// and stays at 0 there.
int shape_level(int shape, int step) {
    switch (shape) {
        case 0: return 0;
        case 1: return 15;
        case 2: return step < 16 ? 15 - step : 0;
        case 3: return 15 - step;
        case 4: return step < 16 ? step : step < 32 ? 31 - step : 0;
        case 5: return step < 16 ? step : 31 - step;
        case 6: return step < 16 ? step : 0;
        default: return step;
    }
}

int shape_steps(int shape) { return shape == 4 || shape == 5 ? 32 : 16; }
bool shape_repeats(int shape) { return shape == 3 || shape == 5 || shape == 7; }

void envelope_levels(int e) {
    const uint8_t r = envelope_reg(e);
    const int v = shape_level((r >> 1) & 7, envelope[e].step);
    const int mask = (r & ENV_THREE_BITS) ? 0x0E : 0x0F;
    envelope[e].left = static_cast<uint8_t>(v & mask);
    envelope[e].right = static_cast<uint8_t>(((r & ENV_RIGHT_INVERTED) ? 15 - v : v) & mask);
}

void clock_envelope(int e) {
    if (!envelope_on(e)) return;
    const int shape = (envelope_reg(e) >> 1) & 7;
    const int steps = shape_steps(shape);
    int s = envelope[e].step + 1;
    if (s >= steps) s = shape_repeats(shape) ? 0 : steps;
    envelope[e].step = static_cast<uint8_t>(s);
    envelope_levels(e);
}

// Channel 0 (3) clocks noise generator 0 (1) when told to, channel 1 (4)
// envelope 0 (1) unless it runs from the address writes; each once a period.
void rising_edge(int ch) {
    if (ch % 3 == 0 && noise_clock(ch / 3) == NOISE_FROM_TONE) shift_noise(ch / 3);
    if (ch % 3 == 1 && !(envelope_reg(ch / 3) & ENV_EXTERNAL_CLOCK)) clock_envelope(ch / 3);
}

void mix() {
    int l = 0, r = 0;
    if (regs[REG_CONTROL] & CONTROL_SOUND_ON) {
        for (int ch = 0; ch < CHANNELS; ++ch) {
            const bool tone_on = (regs[REG_TONE_ENABLE] >> ch) & 1;
            const bool noise_on = (regs[REG_NOISE_ENABLE] >> ch) & 1;
            if (!tone_on && !noise_on) continue;
            if (tone_on && !tone[ch].high) continue;
            if (noise_on && !(noise[ch / 3].lfsr & 1)) continue;
            const int amp_left = regs[ch] & 15, amp_right = regs[ch] >> 4;
            if (ch % 3 == 2 && envelope_on(ch / 3)) {
                l += amp_left * envelope[ch / 3].left;
                r += amp_right * envelope[ch / 3].right;
            } else {
                l += amp_left * 16;
                r += amp_right * 16;
            }
        }
    }
    left_level = l;
    right_level = r;
}

void find_next_event() {
    uint64_t n = noise[0].next < noise[1].next ? noise[0].next : noise[1].next;
    for (const Tone& t : tone)
        if (t.next < n) n = t.next;
    next_event = n;
}

void set_sync(bool on, uint64_t clock) {
    if (on == held) return;
    held = on;
    // Held, every tone output stays high, so the amplitudes alone are heard;
    // released, all generators start together from that clock.
    for (int ch = 0; ch < CHANNELS; ++ch) {
        tone[ch].high = true;
        tone[ch].next = on ? SAA_NEVER : clock + half_period(ch);
    }
    if (!on) prescaler_origin = clock;
    for (int g = 0; g < 2; ++g) schedule_noise(g, clock);
}

}  // namespace

void saa_reset(uint64_t clock) {
    for (uint8_t& r : regs) r = 0;
    address = 0;
    held = false;
    prescaler_origin = clock;
    for (int ch = 0; ch < CHANNELS; ++ch) tone[ch] = {clock + half_period(ch), false};
    for (int g = 0; g < 2; ++g) {
        noise[g].lfsr = 1;
        schedule_noise(g, clock);
        envelope[g].step = 0;
        envelope_levels(g);
    }
    mix();
    find_next_event();
}

void saa_select(uint8_t reg) {
    address = reg & 0x1F;
    for (int e = 0; e < 2; ++e)
        if (envelope_reg(e) & ENV_EXTERNAL_CLOCK) clock_envelope(e);
    mix();
}

void saa_write(uint64_t clock, uint8_t value) {
    regs[address] = value;
    switch (address) {
        case REG_NOISE_ENABLE:
        case REG_NOISE_CLOCK:
            for (int g = 0; g < 2; ++g) schedule_noise(g, clock);
            break;
        case REG_ENVELOPE:
        case REG_ENVELOPE + 1:
            envelope[address - REG_ENVELOPE].step = 0;
            envelope_levels(address - REG_ENVELOPE);
            break;
        case REG_CONTROL:
            set_sync(value & CONTROL_SYNC, clock);
            break;
        default:
            // A new tone or octave takes effect at the generator's next edge.
            break;
    }
    mix();
    find_next_event();
}

uint64_t saa_next_event() { return next_event; }

void saa_step() {
    const uint64_t clock = next_event;
    for (int ch = 0; ch < CHANNELS; ++ch) {
        if (tone[ch].next != clock) continue;
        tone[ch].high = !tone[ch].high;
        tone[ch].next = clock + half_period(ch);
        if (tone[ch].high) rising_edge(ch);
    }
    for (int g = 0; g < 2; ++g) {
        if (noise[g].next != clock) continue;
        shift_noise(g);
        noise[g].next = clock + noise_period(g);
    }
    mix();
    find_next_event();
}

int saa_left() { return left_level; }
int saa_right() { return right_level; }

}  // namespace orvane
