// The unprefixed instruction set as templates on the opcode's fields and on
// the register that stands for HL. The base table and the DD and FD tables
// are instantiations of the same code: under a prefix HL becomes IX or IY,
// H and L their halves, and (HL) the indexed operand (IX+d).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "cpu/z80.h"
#include "sam/frame.h"
#include "sam/memory.h"
#include "sam/ports.h"

namespace orvane::decode {

enum class Hl { HL, IX, IY };

template <Hl X>
inline uint16_t& hl_reg() {
    if constexpr (X == Hl::HL) return cpu.HL;
    else if constexpr (X == Hl::IX) return cpu.IX;
    else return cpu.IY;
}

// The r field: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A; 4 and 5 are the halves of
// X. Field 6 (memory) is handled by the callers.
template <Hl X, unsigned R>
inline uint8_t get8() {
    static_assert(R < 8 && R != 6);
    if constexpr (R == 0) return hi(cpu.BC);
    else if constexpr (R == 1) return lo(cpu.BC);
    else if constexpr (R == 2) return hi(cpu.DE);
    else if constexpr (R == 3) return lo(cpu.DE);
    else if constexpr (R == 4) return hi(hl_reg<X>());
    else if constexpr (R == 5) return lo(hl_reg<X>());
    else return hi(cpu.AF);
}

template <Hl X, unsigned R>
inline void set8(uint8_t v) {
    static_assert(R < 8 && R != 6);
    if constexpr (R == 0) set_hi(cpu.BC, v);
    else if constexpr (R == 1) set_lo(cpu.BC, v);
    else if constexpr (R == 2) set_hi(cpu.DE, v);
    else if constexpr (R == 3) set_lo(cpu.DE, v);
    else if constexpr (R == 4) set_hi(hl_reg<X>(), v);
    else if constexpr (R == 5) set_lo(hl_reg<X>(), v);
    else set_hi(cpu.AF, v);
}

// The address of the memory operand: HL, or IX/IY plus the signed
// displacement that follows the opcode byte.
template <Hl X>
inline uint16_t mem_operand() {
    if constexpr (X == Hl::HL) {
        return cpu.HL;
    } else {
        int8_t d = static_cast<int8_t>(fetch_byte());
        return static_cast<uint16_t>(hl_reg<X>() + d);
    }
}

// rp: 0 BC, 1 DE, 2 HL (or X), 3 SP. qq: the same with AF for 3.
template <Hl X, unsigned RP>
inline uint16_t& rp16() {
    static_assert(RP < 4);
    if constexpr (RP == 0) return cpu.BC;
    else if constexpr (RP == 1) return cpu.DE;
    else if constexpr (RP == 2) return hl_reg<X>();
    else return cpu.SP;
}

template <Hl X, unsigned QQ>
inline uint16_t& qq16() {
    if constexpr (QQ == 3) return cpu.AF;
    else return rp16<X, QQ>();
}

// cc: NZ Z NC C PO PE P M; the odd codes test for the flag set.
template <unsigned CC>
inline bool condition() {
    constexpr uint8_t masks[4] = {FLAG_Z, FLAG_C, FLAG_PV, FLAG_S};
    bool set = (reg_F() & masks[CC >> 1]) != 0;
    if constexpr (CC & 1) return set;
    else return !set;
}

// ---- loads and exchanges ----

// Either side may be memory, never both. With memory involved the register
// side is plain H or L even under a prefix.
template <Hl X, unsigned D, unsigned S>
void ld_r_r() {
    if constexpr (D == 6) {
        uint16_t address = mem_operand<X>();
        mem_write(address, get8<Hl::HL, S>());
    } else if constexpr (S == 6) {
        set8<Hl::HL, D>(mem_read(mem_operand<X>()));
    } else {
        set8<X, D>(get8<X, S>());
    }
}

template <Hl X, unsigned R>
void ld_r_n() {
    if constexpr (R == 6) {
        uint16_t address = mem_operand<X>();
        mem_write(address, fetch_byte());
    } else {
        set8<X, R>(fetch_byte());
    }
}

template <Hl X, unsigned RP>
void ld_rp_nn() {
    rp16<X, RP>() = fetch_word();
}

template <unsigned RP>
void ld_ind_a() {
    mem_write(rp16<Hl::HL, RP>(), reg_A());
}

template <unsigned RP>
void ld_a_ind() {
    set_A(mem_read(rp16<Hl::HL, RP>()));
}

template <Hl X>
void ld_nn_hl() {
    uint16_t nn = fetch_word();
    mem_write(nn, lo(hl_reg<X>()));
    mem_write(static_cast<uint16_t>(nn + 1), hi(hl_reg<X>()));
}

template <Hl X>
void ld_hl_nn() {
    uint16_t nn = fetch_word();
    uint8_t low = mem_read(nn);
    hl_reg<X>() = static_cast<uint16_t>(low | (mem_read(static_cast<uint16_t>(nn + 1)) << 8));
}

inline void ld_nn_a() { mem_write(fetch_word(), reg_A()); }
inline void ld_a_nn() { set_A(mem_read(fetch_word())); }

template <Hl X>
void ld_sp_hl() {
    cpu.SP = hl_reg<X>();
}

template <Hl X, unsigned QQ>
void push_qq() {
    push_word(qq16<X, QQ>());
}

template <Hl X, unsigned QQ>
void pop_qq() {
    qq16<X, QQ>() = pop_word();
}

inline void ex_af() { std::swap(cpu.AF, cpu.AF_alt); }

inline void exx() {
    std::swap(cpu.BC, cpu.BC_alt);
    std::swap(cpu.DE, cpu.DE_alt);
    std::swap(cpu.HL, cpu.HL_alt);
}

inline void ex_de_hl() { std::swap(cpu.DE, cpu.HL); }

// Byte by byte in the order the bus sees it: read low, write low, read high,
// write high.
template <Hl X>
void ex_sp_hl() {
    uint16_t& r = hl_reg<X>();
    uint16_t upper = static_cast<uint16_t>(cpu.SP + 1);
    uint8_t low = mem_read(cpu.SP);
    mem_write(cpu.SP, lo(r));
    uint8_t high = mem_read(upper);
    mem_write(upper, hi(r));
    r = static_cast<uint16_t>(low | (high << 8));
}

// ---- 8-bit arithmetic and logic ----

template <unsigned Alu>
inline void alu(uint8_t x) {
    uint8_t a = reg_A();
    if constexpr (Alu == 0) set_A(add8(a, x, 0));
    else if constexpr (Alu == 1) set_A(add8(a, x, reg_F() & FLAG_C));
    else if constexpr (Alu == 2) set_A(sub8(a, x, 0));
    else if constexpr (Alu == 3) set_A(sub8(a, x, reg_F() & FLAG_C));
    else if constexpr (Alu == 4) and8(x);
    else if constexpr (Alu == 5) xor8(x);
    else if constexpr (Alu == 6) or8(x);
    else sub8(a, x, 0);
}

template <Hl X, unsigned Alu, unsigned R>
void alu_r() {
    if constexpr (R == 6) alu<Alu>(mem_read(mem_operand<X>()));
    else alu<Alu>(get8<X, R>());
}

template <unsigned Alu>
void alu_n() {
    alu<Alu>(fetch_byte());
}

template <Hl X, unsigned R>
void inc_r() {
    if constexpr (R == 6) {
        uint16_t address = mem_operand<X>();
        mem_write(address, inc8(mem_read(address)));
    } else {
        set8<X, R>(inc8(get8<X, R>()));
    }
}

template <Hl X, unsigned R>
void dec_r() {
    if constexpr (R == 6) {
        uint16_t address = mem_operand<X>();
        mem_write(address, dec8(mem_read(address)));
    } else {
        set8<X, R>(dec8(get8<X, R>()));
    }
}

// ---- 16-bit arithmetic ----

template <Hl X, unsigned RP>
void add_hl_rp() {
    hl_reg<X>() = add16(hl_reg<X>(), rp16<X, RP>());
}

template <Hl X, unsigned RP>
void inc_rp() {
    ++rp16<X, RP>();
}

template <Hl X, unsigned RP>
void dec_rp() {
    --rp16<X, RP>();
}

// ---- accumulator and flag operations ----
// These change only the flags they name; S, Z, P/V and bits 5 and 3 stay.

constexpr uint8_t KEEP_SZP53 = 0xEC;

inline void rlca() {
    uint8_t a = reg_A();
    unsigned out = a >> 7;
    cpu.AF = static_cast<uint16_t>((((a << 1) | out) & 0xFF) << 8 | (reg_F() & KEEP_SZP53) | out);
}

inline void rrca() {
    uint8_t a = reg_A();
    unsigned out = a & 1;
    cpu.AF = static_cast<uint16_t>((((a >> 1) | (out << 7)) << 8) | (reg_F() & KEEP_SZP53) | out);
}

inline void rla() {
    uint8_t a = reg_A();
    uint8_t f = reg_F();
    cpu.AF = static_cast<uint16_t>((((a << 1) | (f & FLAG_C)) & 0xFF) << 8 | (f & KEEP_SZP53) | (a >> 7));
}

inline void rra() {
    uint8_t a = reg_A();
    uint8_t f = reg_F();
    cpu.AF = static_cast<uint16_t>((((a >> 1) | ((f & FLAG_C) << 7)) << 8) | (f & KEEP_SZP53) | (a & 1));
}

// The adjustment by N, C, H and the digits of A before it; H always ends
// clear, N is kept.
inline void daa() {
    uint8_t a = reg_A();
    uint8_t f = reg_F();
    bool n = f & FLAG_N, c = f & FLAG_C, h = f & FLAG_H;
    bool low_over = (a & 0x0F) > 9;
    uint8_t add = 0;
    bool carry = c;
    if (n) {
        add = c ? (h ? 0x9A : 0xA0) : (h ? 0xFA : 0x00);
    } else if (c) {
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
    cpu.AF = static_cast<uint16_t>((r << 8) | szp_table[r] | (f & FLAG_N) | (carry ? FLAG_C : 0));
}

inline void cpl() { cpu.AF = static_cast<uint16_t>((cpu.AF ^ 0xFF00) | FLAG_H | FLAG_N); }

inline void scf() { set_F(static_cast<uint8_t>((reg_F() & KEEP_SZP53) | FLAG_C)); }

inline void ccf() {
    uint8_t f = reg_F();
    set_F(static_cast<uint8_t>((f & KEEP_SZP53) | ((f & FLAG_C) ? FLAG_H : 0) | ((f & FLAG_C) ^ FLAG_C)));
}

// ---- jumps, calls and returns ----
// A condition that fails steps over the operand without reading it.

inline void jp() { cpu.PC = fetch_word(); }

template <unsigned CC>
void jp_cc() {
    if (condition<CC>()) cpu.PC = fetch_word();
    else cpu.PC = static_cast<uint16_t>(cpu.PC + 2);
}

inline void jr() {
    int8_t e = static_cast<int8_t>(fetch_byte());
    cpu.PC = static_cast<uint16_t>(cpu.PC + e);
}

template <unsigned CC>
void jr_cc() {
    if (condition<CC>()) jr();
    else ++cpu.PC;
}

inline void djnz() {
    uint8_t b = static_cast<uint8_t>(hi(cpu.BC) - 1);
    set_hi(cpu.BC, b);
    if (b != 0) jr();
    else ++cpu.PC;
}

template <Hl X>
void jp_hl() {
    cpu.PC = hl_reg<X>();
}

inline void call() {
    uint16_t nn = fetch_word();
    push_word(cpu.PC);
    cpu.PC = nn;
}

template <unsigned CC>
void call_cc() {
    if (condition<CC>()) call();
    else cpu.PC = static_cast<uint16_t>(cpu.PC + 2);
}

inline void ret() { cpu.PC = pop_word(); }

template <unsigned CC>
void ret_cc() {
    if (condition<CC>()) ret();
}

template <unsigned T>
void rst() {
    push_word(cpu.PC);
    cpu.PC = T * 8;
}

// ---- input, output and control ----

inline void nop() {}

inline void in_a_n() {
    uint8_t n = fetch_byte();
    set_A(port_in(n, reg_A()));
}

// The high byte of the port is 0 here, not A.
inline void out_n_a() {
    uint8_t n = fetch_byte();
    port_out(n, 0, reg_A());
}

inline void di() { cpu.int_state &= static_cast<uint8_t>(~IFF1); }

// No delay: an event pending now is taken right after this instruction.
inline void ei() { cpu.int_state |= IFF1; }

// With interrupts off nothing could ever wake the processor, so the run
// ends; otherwise sleep until the timer or a hotkey posts an event.
inline void halt() {
    if (!(cpu.int_state & IFF1)) {
        --cpu.PC;
        std::printf("CPU HALTed and stuck at PC=%04Xh\n", static_cast<unsigned>(cpu.PC));
        std::fflush(stdout);
        post_event(EVENT_QUIT);
        return;
    }
    frame_event.wait(EVENT_NONE, std::memory_order_acquire);
}

// ---- second bytes with a meaning of their own under DD or FD ----

// A repeated prefix: step back onto it and end the step, so only the last
// prefix of a run counts and the run loop may take an event in between.
inline void index_prefix() { --cpu.PC; }

// DD ED: both bytes consumed, nothing done.
inline void index_ed() {}

// DD 76: with interrupts on, step back onto the HALT byte so the next step
// runs it; with interrupts off the pair does nothing.
inline void index_halt() {
    if (cpu.int_state & IFF1) --cpu.PC;
}

// ---- decoding ----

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

// The handler of an opcode by its fields, with X in the place of HL.
template <unsigned Op, Hl X>
constexpr OpHandler pick_fields() {
    constexpr unsigned x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;

    if constexpr (x == 1) {
        if constexpr (Op == 0x76) return &halt;
        else return &ld_r_r<X, y, z>;
    } else if constexpr (x == 2) {
        return &alu_r<X, y, z>;
    } else if constexpr (x == 0) {
        if constexpr (z == 0) {
            if constexpr (y == 0) return &nop;
            else if constexpr (y == 1) return &ex_af;
            else if constexpr (y == 2) return &djnz;
            else if constexpr (y == 3) return &jr;
            else return &jr_cc<y - 4>;
        } else if constexpr (z == 1) {
            if constexpr (q == 0) return &ld_rp_nn<X, p>;
            else return &add_hl_rp<X, p>;
        } else if constexpr (z == 2) {
            if constexpr (p == 2) return q == 0 ? &ld_nn_hl<X> : &ld_hl_nn<X>;
            else if constexpr (p == 3) return q == 0 ? &ld_nn_a : &ld_a_nn;
            else return q == 0 ? &ld_ind_a<p> : &ld_a_ind<p>;
        } else if constexpr (z == 3) {
            if constexpr (q == 0) return &inc_rp<X, p>;
            else return &dec_rp<X, p>;
        } else if constexpr (z == 4) {
            return &inc_r<X, y>;
        } else if constexpr (z == 5) {
            return &dec_r<X, y>;
        } else if constexpr (z == 6) {
            return &ld_r_n<X, y>;
        } else {
            constexpr OpHandler ops[8] = {&rlca, &rrca, &rla, &rra, &daa, &cpl, &scf, &ccf};
            return ops[y];
        }
    } else {
        if constexpr (z == 0) {
            return &ret_cc<y>;
        } else if constexpr (z == 1) {
            if constexpr (q == 0) return &pop_qq<X, p>;
            else if constexpr (p == 0) return &ret;
            else if constexpr (p == 1) return &exx;
            else if constexpr (p == 2) return &jp_hl<X>;
            else return &ld_sp_hl<X>;
        } else if constexpr (z == 2) {
            return &jp_cc<y>;
        } else if constexpr (z == 3) {
            constexpr OpHandler ops[8] = {&jp, &execute_cb, &out_n_a, &in_a_n, &ex_sp_hl<X>, &ex_de_hl, &di, &ei};
            return ops[y];
        } else if constexpr (z == 4) {
            return &call_cc<y>;
        } else if constexpr (z == 5) {
            if constexpr (q == 0) return &push_qq<X, p>;
            else {
                constexpr OpHandler ops[4] = {&call, &execute_dd, &execute_ed, &execute_fd};
                return ops[p];
            }
        } else if constexpr (z == 6) {
            return &alu_n<y>;
        } else {
            return &rst<y>;
        }
    }
}

// The handler of one opcode. Under a prefix, opcodes that do not use HL get
// the very same handler as without it.
template <unsigned Op, Hl X>
constexpr OpHandler pick() {
    if constexpr (X == Hl::HL) return pick_fields<Op, Hl::HL>();
    else if constexpr (Op == 0xCB) return X == Hl::IX ? &execute_ddcb : &execute_fdcb;
    else if constexpr (Op == 0xDD || Op == 0xFD) return &index_prefix;
    else if constexpr (Op == 0xED) return &index_ed;
    else if constexpr (Op == 0x76) return &index_halt;
    else if constexpr (!uses_hl(Op)) return pick_fields<Op, Hl::HL>();
    else return pick_fields<Op, X>();
}

template <Hl X, std::size_t... I>
constexpr std::array<OpHandler, 256> build_table(std::index_sequence<I...>) {
    return {pick<static_cast<unsigned>(I), X>()...};
}

// The handlers for each meaning of HL, indexed by opcode.
template <Hl X>
inline constexpr std::array<OpHandler, 256> op_table = build_table<X>(std::make_index_sequence<256>{});

}  // namespace orvane::decode
