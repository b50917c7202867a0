// ED group: port I/O through C, 16-bit arithmetic with carry, direct 16-bit
// loads, NEG, the interrupt returns and modes, I, RRD/RLD and the block
// instructions. The handler table is built at compile time from the bit
// fields of the second byte; every byte without an operation consumes its
// two bytes and does nothing.
#include <array>
#include <utility>

#include "cpu/ops_bits.h"
#include "sam/ports.h"

namespace orvane {

namespace {

using ops::pair16;
using ops::reg8;
using ops::set_reg8;

uint8_t reg_B() { return hi(cpu.BC); }
uint8_t reg_C() { return lo(cpu.BC); }

void ed_none() {}

// IN r,(C); R = 6 is IN (C), which only sets the flags.
template <unsigned R>
void ed_in() {
    uint8_t v = port_in(reg_C(), reg_B());
    if constexpr (R != 6) set_reg8<R>(v);
    set_F((reg_F() & FLAG_C) | szp_table[v]);
}

template <unsigned R>
void ed_out() {
    port_out(reg_C(), reg_B(), reg8<R>());
}

// S and Z of a 16-bit result; H and P/V are added by the callers.
uint8_t sz16(uint16_t r) { return static_cast<uint8_t>(((r >> 8) & FLAG_S) | (r == 0 ? FLAG_Z : 0)); }

template <unsigned SS>
void ed_sbc_hl() {
    uint16_t hl = cpu.HL;
    uint16_t s = pair16<SS>();
    int32_t t = int32_t{hl} - s - (reg_F() & FLAG_C);
    auto r = static_cast<uint16_t>(t);
    cpu.HL = r;
    set_F(sz16(r) | (((hl ^ s ^ r) >> 8) & FLAG_H) | ((((hl ^ s) & (hl ^ r)) >> 13) & FLAG_PV) | FLAG_N |
          (t < 0 ? FLAG_C : 0));
}

template <unsigned SS>
void ed_adc_hl() {
    uint16_t hl = cpu.HL;
    uint16_t s = pair16<SS>();
    uint32_t t = uint32_t{hl} + s + (reg_F() & FLAG_C);
    auto r = static_cast<uint16_t>(t);
    cpu.HL = r;
    set_F(sz16(r) | (((hl ^ s ^ r) >> 8) & FLAG_H) | (((~(hl ^ s) & (s ^ r)) >> 13) & FLAG_PV) |
          ((t >> 16) & FLAG_C));
}

template <unsigned SS>
void ed_store_pair() {
    uint16_t nn = fetch_word();
    uint16_t v = pair16<SS>();
    mem_write(nn, lo(v));
    mem_write(static_cast<uint16_t>(nn + 1), hi(v));
}

template <unsigned SS>
void ed_load_pair() {
    uint16_t nn = fetch_word();
    uint8_t low = mem_read(nn);
    pair16<SS>() = static_cast<uint16_t>(low | (mem_read(static_cast<uint16_t>(nn + 1)) << 8));
}

void ed_neg() { set_A(sub8(0, reg_A(), 0)); }

void ed_retn() {
    cpu.int_state = static_cast<uint8_t>((cpu.int_state & ~IFF1) | ((cpu.int_state & IFF2) ? IFF1 : 0));
    cpu.PC = pop_word();
}

void ed_reti() { cpu.PC = pop_word(); }

// IM 0, 1, 2 as the bits they leave set.
template <uint8_t ModeBits>
void ed_im() {
    cpu.int_state = static_cast<uint8_t>((cpu.int_state & ~(IM1_BIT | IM2_BIT)) | ModeBits);
}

void ed_ld_i_a() { cpu.I = reg_A(); }

// LD A,I and, with no R register, LD A,R on the unchanged A. P/V reports
// IFF1, which is what a handler sees while interrupts are still off.
void load_a_flags() {
    set_F((reg_F() & FLAG_C) | sz_table[reg_A()] | ((cpu.int_state & IFF1) ? FLAG_PV : 0));
}
void ed_ld_a_i() {
    set_A(cpu.I);
    load_a_flags();
}
void ed_ld_a_r() { load_a_flags(); }

void ed_rrd() {
    uint8_t m = mem_read(cpu.HL);
    uint8_t a = reg_A();
    mem_write(cpu.HL, static_cast<uint8_t>((a << 4) | (m >> 4)));
    a = static_cast<uint8_t>((a & 0xF0) | (m & 0x0F));
    set_A(a);
    set_F((reg_F() & FLAG_C) | szp_table[a]);
}

void ed_rld() {
    uint8_t m = mem_read(cpu.HL);
    uint8_t a = reg_A();
    mem_write(cpu.HL, static_cast<uint8_t>((m << 4) | (a & 0x0F)));
    a = static_cast<uint8_t>((a & 0xF0) | (m >> 4));
    set_A(a);
    set_F((reg_F() & FLAG_C) | szp_table[a]);
}

// ---- Block instructions: one step each, Dir +1 or -1 ----

template <int Dir>
void step_hl() {
    cpu.HL = static_cast<uint16_t>(cpu.HL + Dir);
}

template <int Dir>
void ld_step() {
    mem_write(cpu.DE, mem_read(cpu.HL));
    step_hl<Dir>();
    cpu.DE = static_cast<uint16_t>(cpu.DE + Dir);
    --cpu.BC;
    set_F((reg_F() & 0xE9) | (cpu.BC != 0 ? FLAG_PV : 0));
}

// Returns true when A equals the byte compared.
template <int Dir>
bool cp_step() {
    uint8_t a = reg_A();
    uint8_t v = mem_read(cpu.HL);
    step_hl<Dir>();
    --cpu.BC;
    auto r = static_cast<uint8_t>(a - v);
    set_F((reg_F() & FLAG_C) | FLAG_N | sz_table[r] | ((a ^ v ^ r) & FLAG_H) | (cpu.BC != 0 ? FLAG_PV : 0));
    return r == 0;
}

// The port's high byte is B before the decrement for input, after it for
// output. F is assigned whole.
void io_flags() { set_F(reg_B() == 0 ? FLAG_Z | FLAG_N : FLAG_N); }

template <int Dir>
void in_step() {
    uint8_t v = port_in(reg_C(), reg_B());
    mem_write(cpu.HL, v);
    step_hl<Dir>();
    set_hi(cpu.BC, static_cast<uint8_t>(reg_B() - 1));
    io_flags();
}

template <int Dir>
void out_step() {
    set_hi(cpu.BC, static_cast<uint8_t>(reg_B() - 1));
    uint8_t v = mem_read(cpu.HL);
    step_hl<Dir>();
    port_out(reg_C(), reg_B(), v);
    io_flags();
}

// LDIR goes back through the run loop after each element, so an interrupt
// can come between two elements; the other repeating forms finish in one go.
// A count of 0 runs the full 65536 (BC) or 256 (B) steps.
template <int Dir, bool Repeat>
void ed_ld_block() {
    ld_step<Dir>();
    if constexpr (Repeat) {
        if constexpr (Dir > 0) {
            if (cpu.BC != 0) cpu.PC = static_cast<uint16_t>(cpu.PC - 2);
        } else {
            while (cpu.BC != 0) ld_step<Dir>();
        }
    }
}

template <int Dir, bool Repeat>
void ed_cp_block() {
    bool found = cp_step<Dir>();
    if constexpr (Repeat) {
        while (!found && cpu.BC != 0) found = cp_step<Dir>();
    }
}

template <int Dir, bool Repeat>
void ed_in_block() {
    in_step<Dir>();
    if constexpr (Repeat) {
        while (reg_B() != 0) in_step<Dir>();
    }
}

template <int Dir, bool Repeat>
void ed_out_block() {
    out_step<Dir>();
    if constexpr (Repeat) {
        while (reg_B() != 0) out_step<Dir>();
    }
}

// A second ED is the prefix of the next instruction.
void ed_ed() { cpu.PC = static_cast<uint16_t>(cpu.PC - 1); }

void ed_trap() { z80_trap(&cpu); }

// ---- The table ----

template <uint8_t Op>
constexpr OpHandler ed_entry() {
    constexpr unsigned y = (Op >> 3) & 7;  // r field
    constexpr unsigned ss = (Op >> 4) & 3;
    constexpr bool q = (Op >> 3) & 1;
    if constexpr (Op >= 0x40 && Op <= 0x7F) {
        constexpr unsigned z = Op & 7;
        if constexpr (z == 0) return &ed_in<y>;
        else if constexpr (z == 1 && y != 6) return &ed_out<y>;
        else if constexpr (z == 2) return q ? &ed_adc_hl<ss> : &ed_sbc_hl<ss>;
        else if constexpr (z == 3) return q ? &ed_load_pair<ss> : &ed_store_pair<ss>;
        else if constexpr (Op == 0x44) return &ed_neg;
        else if constexpr (Op == 0x45) return &ed_retn;
        else if constexpr (Op == 0x4D) return &ed_reti;
        else if constexpr (Op == 0x46) return &ed_im<0>;
        else if constexpr (Op == 0x56) return &ed_im<IM1_BIT>;
        else if constexpr (Op == 0x5E) return &ed_im<IM2_BIT>;
        else if constexpr (Op == 0x47) return &ed_ld_i_a;
        else if constexpr (Op == 0x57) return &ed_ld_a_i;
        else if constexpr (Op == 0x5F) return &ed_ld_a_r;
        else if constexpr (Op == 0x67) return &ed_rrd;
        else if constexpr (Op == 0x6F) return &ed_rld;
        else return &ed_none;  // LD R,A, OUT (C),0, the NEG/RETN/IM copies, 0x77, 0x7F
    } else if constexpr (Op >= 0xA0 && Op <= 0xBF && (Op & 7) < 4) {
        constexpr int dir = (Op & 0x08) ? -1 : 1;
        constexpr bool repeat = Op & 0x10;
        constexpr unsigned kind = Op & 3;
        if constexpr (kind == 0) return &ed_ld_block<dir, repeat>;
        else if constexpr (kind == 1) return &ed_cp_block<dir, repeat>;
        else if constexpr (kind == 2) return &ed_in_block<dir, repeat>;
        else return &ed_out_block<dir, repeat>;
    } else if constexpr (Op == 0xED) {
        return &ed_ed;
    } else if constexpr (Op == 0xFE) {
        return &ed_trap;
    } else {
        return &ed_none;
    }
}

template <std::size_t... I>
constexpr std::array<OpHandler, 256> make_ed_table(std::index_sequence<I...>) {
    return {ed_entry<static_cast<uint8_t>(I)>()...};
}

constexpr std::array<OpHandler, 256> ed_table = make_ed_table(std::make_index_sequence<256>{});

}  // namespace

void execute_ed() { ed_table[fetch_byte()](); }

}  // namespace orvane
