// The unprefixed instruction set as templates on the opcode's fields and on
// the register that stands for HL. The base group and the DD and FD groups
// are instantiations of the same code: under a prefix HL becomes IX or IY,
// H and L their halves, and (HL) the indexed operand (IX+d).
#pragma once

#include <cstdint>

#include "cpu/core.h"
#include "cpu/tstates.h"

namespace orvane::core {

enum class Hl { HL, IX, IY };

// The prefixed groups, each in a header of its own.
template <class C>
ORVANE_INLINE void exec_cb(C& c);
template <class C>
ORVANE_INLINE void exec_ed(C& c);
template <Hl X, class C>
ORVANE_INLINE void exec_index(C& c);
template <Hl X, class C>
ORVANE_INLINE void exec_indexcb(C& c);

template <Hl X, class C>
ORVANE_INLINE uint16_t& hl_reg(C& c) {
    if constexpr (X == Hl::HL) return c.HL;
    else if constexpr (X == Hl::IX) return c.IX;
    else return c.IY;
}

// The r field: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A; 4 and 5 are the halves of
// X. Field 6 (memory) is handled by the callers.
template <Hl X, unsigned R, class C>
ORVANE_INLINE uint8_t get8(C& c) {
    static_assert(R < 8 && R != 6);
    if constexpr (R == 0) return hi(c.BC);
    else if constexpr (R == 1) return lo(c.BC);
    else if constexpr (R == 2) return hi(c.DE);
    else if constexpr (R == 3) return lo(c.DE);
    else if constexpr (R == 4) return hi(hl_reg<X>(c));
    else if constexpr (R == 5) return lo(hl_reg<X>(c));
    else return hi(c.AF);
}

template <Hl X, unsigned R, class C>
ORVANE_INLINE void set8(C& c, uint8_t v) {
    static_assert(R < 8 && R != 6);
    if constexpr (R == 0) set_hi(c.BC, v);
    else if constexpr (R == 1) set_lo(c.BC, v);
    else if constexpr (R == 2) set_hi(c.DE, v);
    else if constexpr (R == 3) set_lo(c.DE, v);
    else if constexpr (R == 4) set_hi(hl_reg<X>(c), v);
    else if constexpr (R == 5) set_lo(hl_reg<X>(c), v);
    else set_hi(c.AF, v);
}

// The address of the memory operand: HL, or IX/IY plus the signed
// displacement that follows the opcode byte.
template <Hl X, class C>
ORVANE_INLINE uint16_t mem_operand(C& c) {
    if constexpr (X == Hl::HL) {
        return c.HL;
    } else {
        int8_t d = static_cast<int8_t>(fetch8(c));
        return static_cast<uint16_t>(hl_reg<X>(c) + d);
    }
}

// rp: 0 BC, 1 DE, 2 HL (or X), 3 SP. qq: the same with AF for 3.
template <Hl X, unsigned RP, class C>
ORVANE_INLINE uint16_t& rp16(C& c) {
    static_assert(RP < 4);
    if constexpr (RP == 0) return c.BC;
    else if constexpr (RP == 1) return c.DE;
    else if constexpr (RP == 2) return hl_reg<X>(c);
    else return c.SP;
}

template <Hl X, unsigned QQ, class C>
ORVANE_INLINE uint16_t& qq16(C& c) {
    if constexpr (QQ == 3) return c.AF;
    else return rp16<X, QQ>(c);
}

// cc: NZ Z NC C PO PE P M; the odd codes test for the flag set.
template <unsigned CC, class C>
ORVANE_INLINE bool condition(const C& c) {
    constexpr uint8_t masks[4] = {FLAG_Z, FLAG_C, FLAG_PV, FLAG_S};
    bool set = (reg_F(c) & masks[CC >> 1]) != 0;
    if constexpr (CC & 1) return set;
    else return !set;
}

// ---- loads and exchanges ----

// Either side may be memory, never both. With memory involved the register
// side is plain H or L even under a prefix.
template <Hl X, unsigned D, unsigned S, class C>
ORVANE_INLINE void ld_r_r(C& c) {
    if constexpr (D == 6) {
        uint16_t address = mem_operand<X>(c);
        write8(c, address, get8<Hl::HL, S>(c));
    } else if constexpr (S == 6) {
        set8<Hl::HL, D>(c, read8(c, mem_operand<X>(c)));
    } else {
        set8<X, D>(c, get8<X, S>(c));
    }
}

template <Hl X, unsigned R, class C>
ORVANE_INLINE void ld_r_n(C& c) {
    if constexpr (R == 6) {
        uint16_t address = mem_operand<X>(c);
        write8(c, address, fetch8(c));
    } else {
        set8<X, R>(c, fetch8(c));
    }
}

template <Hl X, unsigned RP, class C>
ORVANE_INLINE void ld_rp_nn(C& c) {
    rp16<X, RP>(c) = fetch16(c);
}

template <unsigned RP, class C>
ORVANE_INLINE void ld_ind_a(C& c) {
    write8(c, rp16<Hl::HL, RP>(c), reg_A(c));
}

template <unsigned RP, class C>
ORVANE_INLINE void ld_a_ind(C& c) {
    set_A(c, read8(c, rp16<Hl::HL, RP>(c)));
}

// LD (nn),rr and LD rr,(nn), for HL, IX and IY here and every pair under ED.
template <class C>
ORVANE_INLINE void store_at_nn(C& c, uint16_t value) {
    write16(c, fetch16(c), value);
}

template <class C>
ORVANE_INLINE void load_from_nn(C& c, uint16_t& pair) {
    pair = read16(c, fetch16(c));
}

template <class C>
ORVANE_INLINE void ld_nn_a(C& c) {
    write8(c, fetch16(c), reg_A(c));
}

template <class C>
ORVANE_INLINE void ld_a_nn(C& c) {
    set_A(c, read8(c, fetch16(c)));
}

template <Hl X, class C>
ORVANE_INLINE void ld_sp_hl(C& c) {
    c.SP = hl_reg<X>(c);
}

template <Hl X, unsigned QQ, class C>
ORVANE_INLINE void push_qq(C& c) {
    push16(c, qq16<X, QQ>(c));
}

template <Hl X, unsigned QQ, class C>
ORVANE_INLINE void pop_qq(C& c) {
    qq16<X, QQ>(c) = pop16(c);
}

ORVANE_INLINE void exchange(uint16_t& a, uint16_t& b) {
    uint16_t t = a;
    a = b;
    b = t;
}

template <class C>
ORVANE_INLINE void ex_af(C& c) {
    exchange(c.AF, c.AF_alt);
}

template <class C>
ORVANE_INLINE void exx(C& c) {
    exchange(c.BC, c.BC_alt);
    exchange(c.DE, c.DE_alt);
    exchange(c.HL, c.HL_alt);
}

template <class C>
ORVANE_INLINE void ex_de_hl(C& c) {
    exchange(c.DE, c.HL);
}

// Byte by byte in the order the bus sees it: read low, write low, read high,
// write high.
template <Hl X, class C>
ORVANE_INLINE void ex_sp_hl(C& c) {
    uint16_t& r = hl_reg<X>(c);
    uint16_t upper = static_cast<uint16_t>(c.SP + 1);
    uint8_t low = read8(c, c.SP);
    write8(c, c.SP, lo(r));
    uint8_t high = read8(c, upper);
    write8(c, upper, hi(r));
    r = static_cast<uint16_t>(low | (high << 8));
}

// ---- 8-bit arithmetic and logic ----

template <unsigned Alu, class C>
ORVANE_INLINE void alu(C& c, uint8_t x) {
    uint8_t a = reg_A(c);
    if constexpr (Alu == 0) set_A(c, add8(c, a, x, 0));
    else if constexpr (Alu == 1) set_A(c, add8(c, a, x, reg_F(c) & FLAG_C));
    else if constexpr (Alu == 2) set_A(c, sub8(c, a, x, 0));
    else if constexpr (Alu == 3) set_A(c, sub8(c, a, x, reg_F(c) & FLAG_C));
    else if constexpr (Alu == 4) and8(c, x);
    else if constexpr (Alu == 5) xor8(c, x);
    else if constexpr (Alu == 6) or8(c, x);
    else sub8(c, a, x, 0);
}

template <Hl X, unsigned Alu, unsigned R, class C>
ORVANE_INLINE void alu_r(C& c) {
    if constexpr (R == 6) alu<Alu>(c, read8(c, mem_operand<X>(c)));
    else alu<Alu>(c, get8<X, R>(c));
}

template <unsigned Alu, class C>
ORVANE_INLINE void alu_n(C& c) {
    alu<Alu>(c, fetch8(c));
}

template <bool Dec, class C>
ORVANE_INLINE uint8_t inc_or_dec8(C& c, uint8_t v) {
    if constexpr (Dec) return dec8(c, v);
    else return inc8(c, v);
}

template <Hl X, unsigned R, bool Dec, class C>
ORVANE_INLINE void inc_dec_r(C& c) {
    if constexpr (R == 6) {
        uint16_t address = mem_operand<X>(c);
        write8(c, address, inc_or_dec8<Dec>(c, read8(c, address)));
    } else {
        set8<X, R>(c, inc_or_dec8<Dec>(c, get8<X, R>(c)));
    }
}

// ---- 16-bit arithmetic ----

template <Hl X, unsigned RP, class C>
ORVANE_INLINE void add_hl_rp(C& c) {
    hl_reg<X>(c) = add16(c, hl_reg<X>(c), rp16<X, RP>(c));
}

template <Hl X, unsigned RP, class C>
ORVANE_INLINE void inc_rp(C& c) {
    ++rp16<X, RP>(c);
}

template <Hl X, unsigned RP, class C>
ORVANE_INLINE void dec_rp(C& c) {
    --rp16<X, RP>(c);
}

// ---- accumulator and flag operations ----
// These change only the flags they name; S, Z, P/V and bits 5 and 3 stay.

constexpr uint8_t KEEP_SZP53 = 0xEC;

template <class C>
ORVANE_INLINE void rlca(C& c) {
    uint8_t a = reg_A(c);
    unsigned out = a >> 7;
    c.AF = static_cast<uint16_t>((((a << 1) | out) & 0xFF) << 8 | (reg_F(c) & KEEP_SZP53) | out);
}

template <class C>
ORVANE_INLINE void rrca(C& c) {
    uint8_t a = reg_A(c);
    unsigned out = a & 1;
    c.AF = static_cast<uint16_t>((((a >> 1) | (out << 7)) << 8) | (reg_F(c) & KEEP_SZP53) | out);
}

template <class C>
ORVANE_INLINE void rla(C& c) {
    uint8_t a = reg_A(c);
    uint8_t f = reg_F(c);
    c.AF = static_cast<uint16_t>((((a << 1) | (f & FLAG_C)) & 0xFF) << 8 | (f & KEEP_SZP53) | (a >> 7));
}

template <class C>
ORVANE_INLINE void rra(C& c) {
    uint8_t a = reg_A(c);
    uint8_t f = reg_F(c);
    c.AF = static_cast<uint16_t>((((a >> 1) | ((f & FLAG_C) << 7)) << 8) | (f & KEEP_SZP53) | (a & 1));
}

// The adjustment by N, C, H and the digits of A before it; H always ends
// clear, N is kept.
template <class C>
ORVANE_INLINE void daa(C& c) {
    uint8_t a = reg_A(c);
    uint8_t f = reg_F(c);
    bool n = f & FLAG_N, carry_in = f & FLAG_C, h = f & FLAG_H;
    bool low_over = (a & 0x0F) > 9;
    uint8_t add = 0;
    bool carry = carry_in;
    if (n) {
        add = carry_in ? (h ? 0x9A : 0xA0) : (h ? 0xFA : 0x00);
    } else if (carry_in) {
        add = (h || low_over) ? 0x66 : 0x60;
    } else if (h) {
        carry = a > 0x9F;
        add = carry ? 0x66 : 0x06;
    } else if (low_over) {
        carry = a > 0x8F;
        add = carry ? 0x66 : 0x06;
    } else {
        carry = a > 0x9F;
        add = carry ? 0x60 : 0x00;
    }
    uint8_t r = static_cast<uint8_t>(a + add);
    c.AF = static_cast<uint16_t>((r << 8) | szp_table[r] | (f & FLAG_N) | (carry ? FLAG_C : 0));
}

template <class C>
ORVANE_INLINE void cpl(C& c) {
    c.AF = static_cast<uint16_t>((c.AF ^ 0xFF00) | FLAG_H | FLAG_N);
}

template <class C>
ORVANE_INLINE void scf(C& c) {
    set_F(c, static_cast<uint8_t>((reg_F(c) & KEEP_SZP53) | FLAG_C));
}

template <class C>
ORVANE_INLINE void ccf(C& c) {
    uint8_t f = reg_F(c);
    set_F(c, static_cast<uint8_t>((f & KEEP_SZP53) | ((f & FLAG_C) ? FLAG_H : 0) | ((f & FLAG_C) ^ FLAG_C)));
}

// ---- jumps, calls and returns ----

// Whether a conditional transfer goes: if it does, the T-states it takes
// beyond the short way are counted; if not, PC steps over the operand
// without reading it.
template <unsigned ExtraTstates, unsigned OperandBytes, class C>
ORVANE_INLINE bool goes(C& c, bool condition) {
    if (condition) {
        c.tstates += ExtraTstates;
        return true;
    }
    c.PC = static_cast<uint16_t>(c.PC + OperandBytes);
    return false;
}

template <class C>
ORVANE_INLINE void jp(C& c) {
    c.PC = fetch16(c);
}

template <class C>
ORVANE_INLINE void jr(C& c) {
    int8_t e = static_cast<int8_t>(fetch8(c));
    c.PC = static_cast<uint16_t>(c.PC + e);
}

template <class C>
ORVANE_INLINE void djnz(C& c) {
    uint8_t b = static_cast<uint8_t>(hi(c.BC) - 1);
    set_hi(c.BC, b);
    if (goes<5, 1>(c, b != 0)) jr(c);
}

template <Hl X, class C>
ORVANE_INLINE void jp_hl(C& c) {
    c.PC = hl_reg<X>(c);
}

template <class C>
ORVANE_INLINE void call(C& c) {
    uint16_t nn = fetch16(c);
    push16(c, c.PC);
    c.PC = nn;
}

template <class C>
ORVANE_INLINE void ret(C& c) {
    c.PC = pop16(c);
}

template <unsigned T, class C>
ORVANE_INLINE void rst(C& c) {
    push16(c, c.PC);
    c.PC = T * 8;
}

// ---- input, output and control ----

template <class C>
ORVANE_INLINE void nop(C&) {}

template <class C>
ORVANE_INLINE void in_a_n(C& c) {
    uint8_t n = fetch8(c);
    set_A(c, port_in<7>(c, static_cast<uint16_t>(n | (reg_A(c) << 8))));
}

// The high byte of the port is 0 here, not A.
template <class C>
ORVANE_INLINE void out_n_a(C& c) {
    uint8_t n = fetch8(c);
    port_out<7>(c, n, reg_A(c));
}

template <class C>
ORVANE_INLINE void di(C& c) {
    c.int_state &= static_cast<uint8_t>(~IFF1);
}

// No delay: an interrupt pending now is taken right after this instruction.
template <class C>
ORVANE_INLINE void ei(C& c) {
    c.int_state |= IFF1;
}

// The processor stops here until an interrupt: the run ends, or passes its
// time to the deadline. PC stays after the HALT.
template <class C>
ORVANE_INLINE void halt(C& c) {
    c.halted = 1;
}

// ---- second bytes with a meaning of their own under DD or FD ----

// A repeated prefix: step back onto it and end the step, so only the last
// prefix of a run counts and an interrupt may come in between.
template <class C>
ORVANE_INLINE void index_prefix(C& c) {
    --c.PC;
}

// DD ED: both bytes consumed, nothing done.
template <class C>
ORVANE_INLINE void index_ed(C& c) {
    c.tstates += 4;
}

// DD 76: with interrupts on, step back onto the HALT byte so the next step
// runs it; with interrupts off the pair does nothing.
template <class C>
ORVANE_INLINE void index_halt(C& c) {
    if (c.int_state & IFF1) --c.PC;
    else c.tstates += 4;
}

// ---- decoding ----

// The instruction of one opcode by its fields, with X in the place of HL.
template <unsigned Op, Hl X, class C>
ORVANE_INLINE void base_fields(C& c) {
    constexpr unsigned x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;

    if constexpr (x == 1) {
        if constexpr (Op == 0x76) halt(c);
        else ld_r_r<X, y, z>(c);
    } else if constexpr (x == 2) {
        alu_r<X, y, z>(c);
    } else if constexpr (x == 0) {
        if constexpr (z == 0) {
            if constexpr (y == 0) nop(c);
            else if constexpr (y == 1) ex_af(c);
            else if constexpr (y == 2) djnz(c);
            else if constexpr (y == 3) jr(c);
            else if (goes<5, 1>(c, condition<y - 4>(c))) jr(c);  // JR cc
        } else if constexpr (z == 1) {
            if constexpr (q == 0) ld_rp_nn<X, p>(c);
            else add_hl_rp<X, p>(c);
        } else if constexpr (z == 2) {
            if constexpr (p == 2) {
                if constexpr (q == 0) store_at_nn(c, hl_reg<X>(c));
                else load_from_nn(c, hl_reg<X>(c));
            } else if constexpr (p == 3) {
                if constexpr (q == 0) ld_nn_a(c);
                else ld_a_nn(c);
            } else {
                if constexpr (q == 0) ld_ind_a<p>(c);
                else ld_a_ind<p>(c);
            }
        } else if constexpr (z == 3) {
            if constexpr (q == 0) inc_rp<X, p>(c);
            else dec_rp<X, p>(c);
        } else if constexpr (z == 4) {
            inc_dec_r<X, y, false>(c);
        } else if constexpr (z == 5) {
            inc_dec_r<X, y, true>(c);
        } else if constexpr (z == 6) {
            ld_r_n<X, y>(c);
        } else {
            if constexpr (y == 0) rlca(c);
            else if constexpr (y == 1) rrca(c);
            else if constexpr (y == 2) rla(c);
            else if constexpr (y == 3) rra(c);
            else if constexpr (y == 4) daa(c);
            else if constexpr (y == 5) cpl(c);
            else if constexpr (y == 6) scf(c);
            else ccf(c);
        }
    } else {
        if constexpr (z == 0) {
            if (goes<6, 0>(c, condition<y>(c))) ret(c);
        } else if constexpr (z == 1) {
            if constexpr (q == 0) pop_qq<X, p>(c);
            else if constexpr (p == 0) ret(c);
            else if constexpr (p == 1) exx(c);
            else if constexpr (p == 2) jp_hl<X>(c);
            else ld_sp_hl<X>(c);
        } else if constexpr (z == 2) {
            if (goes<0, 2>(c, condition<y>(c))) jp(c);
        } else if constexpr (z == 3) {
            if constexpr (y == 0) jp(c);
            else if constexpr (y == 1) exec_cb(c);
            else if constexpr (y == 2) out_n_a(c);
            else if constexpr (y == 3) in_a_n(c);
            else if constexpr (y == 4) ex_sp_hl<X>(c);
            else if constexpr (y == 5) ex_de_hl(c);
            else if constexpr (y == 6) di(c);
            else ei(c);
        } else if constexpr (z == 4) {
            if (goes<7, 2>(c, condition<y>(c))) call(c);
        } else if constexpr (z == 5) {
            if constexpr (q == 0) push_qq<X, p>(c);
            else if constexpr (p == 0) call(c);
            else if constexpr (p == 1) exec_index<Hl::IX>(c);
            else if constexpr (p == 2) exec_ed(c);
            else exec_index<Hl::IY>(c);
        } else if constexpr (z == 6) {
            alu_n<y>(c);
        } else {
            rst<y>(c);
        }
    }
}

// One unprefixed instruction, its opcode already fetched, with its T-states.
// A prefix counts its own fetch before the rest of the instruction runs.
template <unsigned Op, class C>
ORVANE_INLINE void base_op(C& c) {
    constexpr bool prefix = Op == 0xCB || Op == 0xDD || Op == 0xED || Op == 0xFD;
    if constexpr (prefix) c.tstates += 4;
    base_fields<Op, Hl::HL>(c);
    if constexpr (!prefix) c.tstates += base_tstates(Op);
}

}  // namespace orvane::core
