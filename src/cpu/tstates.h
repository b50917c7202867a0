// How many T-states each instruction takes, worked out from the fields of
// its opcode at compile time. A prefix's own 4 T-states are counted when the
// prefix is fetched; these are the counts of what follows it. Conditional
// jumps, calls and returns, DJNZ and the repeating block instructions add
// the rest in their handlers when they take the longer way.
#pragma once

namespace orvane::core {

// Whether an unprefixed opcode names HL, H, L or (HL) in a way a DD or FD
// prefix changes. EX DE,HL and EXX keep HL under a prefix, so they do not.
constexpr bool uses_hl(unsigned op) {
    unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    auto hl_field = [](unsigned r) { return r >= 4 && r <= 6; };
    switch (x) {
        case 0:
            if (z == 1) return q == 1 || p == 2;
            if (z == 2 || z == 3) return p == 2;
            if (z >= 4 && z <= 6) return hl_field(y);
            return false;
        case 1: return op != 0x76 && (hl_field(y) || hl_field(z));
        case 2: return hl_field(z);
        default: return op == 0xE1 || op == 0xE3 || op == 0xE5 || op == 0xE9 || op == 0xF9;
    }
}

// Whether it has (HL) as a memory operand, which a prefix makes (IX+d).
constexpr bool uses_memory_hl(unsigned op) {
    unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (x == 1) return op != 0x76 && (y == 6 || z == 6);
    if (x == 2) return z == 6;
    return x == 0 && z >= 4 && z <= 6 && y == 6;
}

// Unprefixed, the shorter way where there are two; 4 for a prefix byte.
constexpr unsigned base_tstates(unsigned op) {
    unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7, q = y & 1, p = y >> 1;
    if (x == 1) return (y == 6 || z == 6) && op != 0x76 ? 7 : 4;
    if (x == 2) return z == 6 ? 7 : 4;
    if (x == 0) {
        switch (z) {
            case 0: return y == 0 || y == 1 ? 4 : y == 2 ? 8 : y == 3 ? 12 : 7;  // NOP, EX AF, DJNZ, JR, JR cc
            case 1: return q == 0 ? 10 : 11;
            case 2: return p == 2 ? 16 : p == 3 ? 13 : 7;
            case 3: return 6;
            case 4:
            case 5: return y == 6 ? 11 : 4;
            case 6: return y == 6 ? 10 : 7;
            default: return 4;
        }
    }
    switch (z) {
        case 0: return 5;                                                            // RET cc
        case 1: return q == 0 ? 10 : p == 0 ? 10 : p == 3 ? 6 : 4;                   // POP, RET, EXX, JP (HL), LD SP,HL
        case 2: return 10;                                                           // JP cc
        case 3: return y == 0 ? 10 : y == 2 || y == 3 ? 11 : y == 4 ? 19 : 4;        // JP, CB, OUT, IN, EX (SP),HL, ...
        case 4: return 10;                                                           // CALL cc
        case 5: return q == 0 ? 11 : p == 0 ? 17 : 4;                                // PUSH, CALL, prefixes
        case 6: return 7;
        default: return 11;
    }
}

// Under DD or FD, after the prefix: (IX+d) costs the displacement and the
// address sum, 8 T-states, or 5 where the immediate byte overlaps them.
// The special second bytes are counted by their handlers.
constexpr unsigned index_tstates(unsigned op) {
    if (op == 0xCB || op == 0xDD || op == 0xFD || op == 0xED || op == 0x76) return 0;
    if (!uses_memory_hl(op)) return base_tstates(op);
    return base_tstates(op) + (op == 0x36 ? 5 : 8);
}

// After CB: a register takes 4, BIT on (HL) 8, the others on (HL) 11.
constexpr unsigned cb_tstates(unsigned op) {
    if ((op & 7) != 6) return 4;
    return (op >> 6) == 1 ? 8 : 11;
}

// After DD or FD: CB, the displacement and the op byte; BIT 16, the others 19.
constexpr unsigned indexcb_tstates(unsigned op) { return (op >> 6) == 1 ? 16 : 19; }

// After ED; a repeating block instruction's last step (each step that
// repeats takes 21 in all, added by the handler).
constexpr unsigned ed_tstates(unsigned op) {
    if (op >= 0x40 && op <= 0x7F) {
        unsigned y = (op >> 3) & 7;
        switch (op & 7) {
            case 0:
            case 1: return 8;                              // IN r,(C), OUT (C),r
            case 2: return 11;                             // SBC/ADC HL
            case 3: return 16;                             // LD (nn),rp / LD rp,(nn)
            case 4:
            case 6: return 4;                              // NEG, IM
            case 5: return 10;                             // RETN, RETI
            default: return y < 4 ? 5 : y < 6 ? 14 : 4;    // LD I/R/A, RRD, RLD, the two spare
        }
    }
    if (op >= 0xA0 && op <= 0xBF && (op & 7) < 4) return 12;
    return 4;
}

// Interrupt acceptance: mode 0 with an RST on the bus, mode 1, mode 2, NMI.
constexpr unsigned IM0_TSTATES = 13;
constexpr unsigned IM1_TSTATES = 13;
constexpr unsigned IM2_TSTATES = 19;
constexpr unsigned NMI_TSTATES = 11;
constexpr unsigned HALT_STEP_TSTATES = 4;

}  // namespace orvane::core
