// The processor's register record, its bits, and the flag tables.
#pragma once

#include <array>
#include <cstdint>

// The core's helpers are forced inline: the run loop is one large function,
// where the compiler's own limits would leave calls that take the
// registers' addresses and so keep them out of host registers.
#define ORVANE_INLINE [[gnu::always_inline]] inline

namespace orvane {

struct Z80State {
    uint16_t AF, BC, DE, HL, IX, IY, PC, SP;
    uint16_t AF_alt, BC_alt, DE_alt, HL_alt;
    uint8_t int_state;
    uint8_t I;
    // Set by HALT, cleared by the acceptance of an interrupt. PC is then the
    // address after the HALT, the one an interrupt pushes.
    uint8_t halted;
    // T-states since the record was cleared. While a bus's port access or
    // interrupt acknowledge runs, it is the T-state at which that bus cycle
    // begins.
    uint64_t tstates;
};

// int_state bits
constexpr uint8_t IFF1 = 0x01;
constexpr uint8_t IM1_BIT = 0x02;
constexpr uint8_t IM2_BIT = 0x04;
constexpr uint8_t IFF2 = 0x40;

// F bits
constexpr uint8_t FLAG_S = 0x80;
constexpr uint8_t FLAG_Z = 0x40;
constexpr uint8_t FLAG_H = 0x10;
constexpr uint8_t FLAG_PV = 0x04;
constexpr uint8_t FLAG_N = 0x02;
constexpr uint8_t FLAG_C = 0x01;

// A run given this deadline has none: it goes on until the bus asks it to
// stop or a HALT is reached.
constexpr uint64_t NO_DEADLINE = ~uint64_t{0};

// S and Z, parity, and both, for an 8-bit result; computed at compile time.
constexpr std::array<uint8_t, 256> make_flag_table(bool sz, bool parity) {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int ones = 0;
        for (int b = 0; b < 8; ++b) ones += (v >> b) & 1;
        uint8_t f = 0;
        if (sz) f |= static_cast<uint8_t>((v & FLAG_S) | (v == 0 ? FLAG_Z : 0));
        if (parity && ones % 2 == 0) f |= FLAG_PV;
        t[v] = f;
    }
    return t;
}
inline constexpr std::array<uint8_t, 256> sz_table = make_flag_table(true, false);
inline constexpr std::array<uint8_t, 256> parity_table = make_flag_table(false, true);
inline constexpr std::array<uint8_t, 256> szp_table = make_flag_table(true, true);

// 8-bit halves of the register pairs.
ORVANE_INLINE constexpr uint8_t hi(uint16_t pair) { return static_cast<uint8_t>(pair >> 8); }
ORVANE_INLINE constexpr uint8_t lo(uint16_t pair) { return static_cast<uint8_t>(pair); }
ORVANE_INLINE constexpr void set_hi(uint16_t& pair, uint8_t v) {
    pair = static_cast<uint16_t>((pair & 0x00FF) | (v << 8));
}
ORVANE_INLINE constexpr void set_lo(uint16_t& pair, uint8_t v) { pair = static_cast<uint16_t>((pair & 0xFF00) | v); }

// A hook for debuggers, called by ED FE with the record up to date; this
// machine has nothing to do there.
inline void z80_trap(Z80State*) {}

}  // namespace orvane
