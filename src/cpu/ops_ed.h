// ED group: port I/O through C, 16-bit arithmetic with carry, direct 16-bit
// loads, NEG, the interrupt returns and modes, I, RRD/RLD and the block
// instructions. Each second byte is its own case, built at compile time from
// its bit fields; every byte without an operation consumes its two bytes and
// does nothing.
#pragma once

#include "cpu/cases.h"
#include "cpu/ops_bits.h"

namespace orvane::core {

template <class C>
ORVANE_INLINE uint8_t reg_B(const C& c) {
    return hi(c.BC);
}

// IN r,(C); R = 6 is IN (C), which only sets the flags.
template <unsigned R, class C>
ORVANE_INLINE void ed_in(C& c) {
    uint8_t v = port_in<4>(c, c.BC);
    if constexpr (R != 6) set_reg8<R>(c, v);
    set_F(c, (reg_F(c) & FLAG_C) | szp_table[v]);
}

template <unsigned R, class C>
ORVANE_INLINE void ed_out(C& c) {
    port_out<4>(c, c.BC, reg8<R>(c));
}

// S and Z of a 16-bit result; H and P/V are added by the callers.
ORVANE_INLINE constexpr uint8_t sz16(uint16_t r) { return static_cast<uint8_t>(((r >> 8) & FLAG_S) | (r == 0 ? FLAG_Z : 0)); }

template <unsigned SS, class C>
ORVANE_INLINE void ed_sbc_hl(C& c) {
    uint16_t hl = c.HL;
    uint16_t s = pair16<SS>(c);
    int32_t t = int32_t{hl} - s - (reg_F(c) & FLAG_C);
    auto r = static_cast<uint16_t>(t);
    c.HL = r;
    set_F(c, sz16(r) | (((hl ^ s ^ r) >> 8) & FLAG_H) | ((((hl ^ s) & (hl ^ r)) >> 13) & FLAG_PV) | FLAG_N |
                 (t < 0 ? FLAG_C : 0));
}

template <unsigned SS, class C>
ORVANE_INLINE void ed_adc_hl(C& c) {
    uint16_t hl = c.HL;
    uint16_t s = pair16<SS>(c);
    uint32_t t = uint32_t{hl} + s + (reg_F(c) & FLAG_C);
    auto r = static_cast<uint16_t>(t);
    c.HL = r;
    set_F(c, sz16(r) | (((hl ^ s ^ r) >> 8) & FLAG_H) | (((~(hl ^ s) & (s ^ r)) >> 13) & FLAG_PV) |
                 ((t >> 16) & FLAG_C));
}

template <class C>
ORVANE_INLINE void ed_neg(C& c) {
    set_A(c, sub8(c, 0, reg_A(c), 0));
}

template <class C>
ORVANE_INLINE void ed_retn(C& c) {
    c.int_state = static_cast<uint8_t>((c.int_state & ~IFF1) | ((c.int_state & IFF2) ? IFF1 : 0));
    c.PC = pop16(c);
}

template <class C>
ORVANE_INLINE void ed_reti(C& c) {
    c.PC = pop16(c);
}

// IM 0, 1, 2 as the bits they leave set.
template <uint8_t ModeBits, class C>
ORVANE_INLINE void ed_im(C& c) {
    c.int_state = static_cast<uint8_t>((c.int_state & ~(IM1_BIT | IM2_BIT)) | ModeBits);
}

// LD A,I and, with no R register, LD A,R on the unchanged A. P/V reports
// IFF1, which is what a handler sees while interrupts are still off.
template <class C>
ORVANE_INLINE void load_a_flags(C& c) {
    set_F(c, (reg_F(c) & FLAG_C) | sz_table[reg_A(c)] | ((c.int_state & IFF1) ? FLAG_PV : 0));
}

template <class C>
ORVANE_INLINE void ed_rrd(C& c) {
    uint8_t m = read8(c, c.HL);
    uint8_t a = reg_A(c);
    write8(c, c.HL, static_cast<uint8_t>((a << 4) | (m >> 4)));
    a = static_cast<uint8_t>((a & 0xF0) | (m & 0x0F));
    set_A(c, a);
    set_F(c, (reg_F(c) & FLAG_C) | szp_table[a]);
}

template <class C>
ORVANE_INLINE void ed_rld(C& c) {
    uint8_t m = read8(c, c.HL);
    uint8_t a = reg_A(c);
    write8(c, c.HL, static_cast<uint8_t>((m << 4) | (a & 0x0F)));
    a = static_cast<uint8_t>((a & 0xF0) | (m >> 4));
    set_A(c, a);
    set_F(c, (reg_F(c) & FLAG_C) | szp_table[a]);
}

// ---- Block instructions: one step each, Dir +1 or -1 ----

// Every step of a repeating instruction but its last.
constexpr unsigned REPEAT_STEP_TSTATES = 21;

template <int Dir, class C>
ORVANE_INLINE void ld_step(C& c) {
    write8(c, c.DE, read8(c, c.HL));
    c.HL = static_cast<uint16_t>(c.HL + Dir);
    c.DE = static_cast<uint16_t>(c.DE + Dir);
    --c.BC;
    set_F(c, (reg_F(c) & 0xE9) | (c.BC != 0 ? FLAG_PV : 0));
}

// Returns true when A equals the byte compared.
template <int Dir, class C>
ORVANE_INLINE bool cp_step(C& c) {
    uint8_t a = reg_A(c);
    uint8_t v = read8(c, c.HL);
    c.HL = static_cast<uint16_t>(c.HL + Dir);
    --c.BC;
    auto r = static_cast<uint8_t>(a - v);
    set_F(c, (reg_F(c) & FLAG_C) | FLAG_N | sz_table[r] | ((a ^ v ^ r) & FLAG_H) | (c.BC != 0 ? FLAG_PV : 0));
    return r == 0;
}

// The port's high byte is B before the decrement for input, after it for
// output. F is assigned whole.
template <class C>
ORVANE_INLINE void io_flags(C& c) {
    set_F(c, reg_B(c) == 0 ? FLAG_Z | FLAG_N : FLAG_N);
}

template <int Dir, class C>
ORVANE_INLINE void in_step(C& c) {
    uint8_t v = port_in<5>(c, c.BC);
    write8(c, c.HL, v);
    c.HL = static_cast<uint16_t>(c.HL + Dir);
    set_hi(c.BC, static_cast<uint8_t>(reg_B(c) - 1));
    io_flags(c);
}

template <int Dir, class C>
ORVANE_INLINE void out_step(C& c) {
    set_hi(c.BC, static_cast<uint8_t>(reg_B(c) - 1));
    uint8_t v = read8(c, c.HL);
    c.HL = static_cast<uint16_t>(c.HL + Dir);
    port_out<8>(c, c.BC, v);
    io_flags(c);
}

// After an element that leaves more to do: PC goes back onto the
// instruction and the element takes its full 21 T-states. The run loop
// starts the instruction again for the next element, as the processor itself
// refetches it, so an interrupt or the run's deadline can come between two
// elements, and an element that overwrites the instruction is seen.
template <class C>
ORVANE_INLINE void repeat_element(C& c) {
    c.PC = static_cast<uint16_t>(c.PC - 2);
    c.tstates += REPEAT_STEP_TSTATES - 16;
}

// A count of 0 runs the full 65536 (BC) or 256 (B) elements.
template <int Dir, bool Repeat, class C>
ORVANE_INLINE void ed_ld_block(C& c) {
    ld_step<Dir>(c);
    if constexpr (Repeat) {
        if (c.BC != 0) repeat_element(c);
    }
}

template <int Dir, bool Repeat, class C>
ORVANE_INLINE void ed_cp_block(C& c) {
    const bool found = cp_step<Dir>(c);
    if constexpr (Repeat) {
        if (!found && c.BC != 0) repeat_element(c);
    }
}

template <int Dir, bool Out, class C>
ORVANE_INLINE void io_step(C& c) {
    if constexpr (Out) out_step<Dir>(c);
    else in_step<Dir>(c);
}

// INI/IND/OUTI/OUTD, and their repeats until B reaches 0.
template <int Dir, bool Repeat, bool Out, class C>
ORVANE_INLINE void ed_io_block(C& c) {
    io_step<Dir, Out>(c);
    if constexpr (Repeat) {
        if (reg_B(c) != 0) repeat_element(c);
    }
}

// ---- The group ----

template <unsigned Op, class C>
ORVANE_INLINE void ed_op(C& c) {
    constexpr unsigned y = (Op >> 3) & 7;  // r field
    constexpr unsigned ss = (Op >> 4) & 3;
    constexpr bool q = (Op >> 3) & 1;
    if constexpr (Op >= 0x40 && Op <= 0x7F) {
        constexpr unsigned z = Op & 7;
        if constexpr (z == 0) ed_in<y>(c);
        else if constexpr (z == 1 && y != 6) ed_out<y>(c);
        else if constexpr (z == 2 && q) ed_adc_hl<ss>(c);
        else if constexpr (z == 2) ed_sbc_hl<ss>(c);
        else if constexpr (z == 3 && q) load_from_nn(c, pair16<ss>(c));
        else if constexpr (z == 3) store_at_nn(c, pair16<ss>(c));
        else if constexpr (Op == 0x44) ed_neg(c);
        else if constexpr (Op == 0x45) ed_retn(c);
        else if constexpr (Op == 0x4D) ed_reti(c);
        else if constexpr (Op == 0x46) ed_im<0>(c);
        else if constexpr (Op == 0x56) ed_im<IM1_BIT>(c);
        else if constexpr (Op == 0x5E) ed_im<IM2_BIT>(c);
        else if constexpr (Op == 0x47) c.I = reg_A(c);
        else if constexpr (Op == 0x57) {
            set_A(c, c.I);
            load_a_flags(c);
        } else if constexpr (Op == 0x5F) load_a_flags(c);
        else if constexpr (Op == 0x67) ed_rrd(c);
        else if constexpr (Op == 0x6F) ed_rld(c);
        // LD R,A, OUT (C),0, the NEG/RETN/IM copies, 0x77 and 0x7F: nothing.
    } else if constexpr (Op >= 0xA0 && Op <= 0xBF && (Op & 7) < 4) {
        constexpr int dir = (Op & 0x08) ? -1 : 1;
        constexpr bool repeat = Op & 0x10;
        constexpr unsigned kind = Op & 3;
        if constexpr (kind == 0) ed_ld_block<dir, repeat>(c);
        else if constexpr (kind == 1) ed_cp_block<dir, repeat>(c);
        else ed_io_block<dir, repeat, kind == 3>(c);
    } else if constexpr (Op == 0xED) {
        // A second ED is the prefix of the next instruction.
        c.PC = static_cast<uint16_t>(c.PC - 1);
        return;
    } else if constexpr (Op == 0xFE) {
        c.sync();
        z80_trap(&c.record);
    }
    c.tstates += ed_tstates(Op);
}

template <class C>
ORVANE_INLINE void exec_ed(C& c) {
    dispatch_opcode(fetch8(c), [&]<unsigned Op>() ORVANE_INLINE_LAMBDA { ed_op<Op>(c); });
}

}  // namespace orvane::core
