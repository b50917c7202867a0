// Our processor against z80ex, a Z80 core written elsewhere, on random
// instruction streams from random register and memory states.
//
// Before every instruction the peer is given our registers, so each
// comparison starts from one state; the two memories are kept equal. After
// the instruction the registers, the flags, the memory lines written and the
// port traffic of both must agree. Where this processor is defined to differ
// from a stock Z80 a named rule turns the peer's result into the one this
// processor must give (or, for the opcodes that do nothing here, states that
// result outright); every rule counts how often it hid a difference.
//
// Ours runs on the test bus, whose port log takes our accesses; both read a
// synthetic device: a value that depends on the port address and on the
// access's place in the instruction, so the high address byte, the order
// and the number of reads all show in the results. The T-states each
// instruction takes are compared too.
#include <gtest/gtest.h>
#include <z80ex/z80ex.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cpu_bus.h"

namespace {

using namespace orvane;
using cputest::bus;
using cputest::cpu;
using cputest::LINE_SIZE;
using cputest::LINES;

struct PortAccess {
    bool out;
    uint16_t port;
    uint8_t value;
    bool operator==(const PortAccess&) const = default;
};

std::vector<PortAccess> peer_ports;
uint32_t port_seed = 0;

uint8_t device_value(uint16_t port, std::size_t index) {
    uint32_t x = port_seed ^ (static_cast<uint32_t>(index) * 0x9E3779B1u) ^ (port * 0x85EBCA77u);
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 13;
    return static_cast<uint8_t>(x);
}

std::vector<PortAccess> our_ports() {
    std::vector<PortAccess> ports;
    for (const cputest::PortAccess& a : bus.ports) ports.push_back({a.out, a.port, a.value});
    return ports;
}

// ---- the peer ----

uint8_t peer_mem[65536];
std::vector<uint16_t> peer_writes;

Z80EX_BYTE peer_read(Z80EX_CONTEXT*, Z80EX_WORD address, int, void*) { return peer_mem[address]; }
void peer_write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void*) {
    peer_mem[address] = value;
    peer_writes.push_back(address);
}
Z80EX_BYTE peer_in(Z80EX_CONTEXT*, Z80EX_WORD port, void*) {
    uint8_t v = device_value(port, peer_ports.size());
    peer_ports.push_back({false, port, v});
    return v;
}
void peer_out(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void*) { peer_ports.push_back({true, port, value}); }
Z80EX_BYTE peer_int_vector(Z80EX_CONTEXT*, void*) { return 0xFF; }

// ---- register state common to both ----

struct Regs {
    uint16_t AF, BC, DE, HL, IX, IY, PC, SP, AF_alt, BC_alt, DE_alt, HL_alt;
    uint8_t I, iff1, iff2, im, halted;
    bool operator==(const Regs&) const = default;
};

uint8_t f_of(const Regs& r) { return static_cast<uint8_t>(r.AF); }
void set_f(Regs& r, uint8_t f) { r.AF = static_cast<uint16_t>((r.AF & 0xFF00) | f); }

Regs our_regs() {
    uint8_t im = (cpu.int_state & IM2_BIT) ? 2 : (cpu.int_state & IM1_BIT) ? 1 : 0;
    return {cpu.AF, cpu.BC, cpu.DE, cpu.HL, cpu.IX, cpu.IY, cpu.PC, cpu.SP, cpu.AF_alt, cpu.BC_alt,
            cpu.DE_alt, cpu.HL_alt, cpu.I, static_cast<uint8_t>(cpu.int_state & IFF1),
            static_cast<uint8_t>((cpu.int_state & IFF2) ? 1 : 0), im, cpu.halted};
}

Regs peer_regs(Z80EX_CONTEXT* z) {
    auto g = [z](Z80_REG_T r) { return static_cast<uint16_t>(z80ex_get_reg(z, r)); };
    return {g(regAF),  g(regBC),  g(regDE),  g(regHL),  g(regIX),
            g(regIY),  g(regPC),  g(regSP),  g(regAF_), g(regBC_),
            g(regDE_), g(regHL_), static_cast<uint8_t>(g(regI)), static_cast<uint8_t>(g(regIFF1)),
            static_cast<uint8_t>(g(regIFF2)), static_cast<uint8_t>(g(regIM)),
            static_cast<uint8_t>(z80ex_doing_halt(z) ? 1 : 0)};
}

void load_peer(Z80EX_CONTEXT* z, const Regs& r) {
    z80ex_reset(z);  // also leaves a HALT and forgets a pending prefix
    z80ex_set_reg(z, regAF, r.AF);
    z80ex_set_reg(z, regBC, r.BC);
    z80ex_set_reg(z, regDE, r.DE);
    z80ex_set_reg(z, regHL, r.HL);
    z80ex_set_reg(z, regIX, r.IX);
    z80ex_set_reg(z, regIY, r.IY);
    z80ex_set_reg(z, regPC, r.PC);
    z80ex_set_reg(z, regSP, r.SP);
    z80ex_set_reg(z, regAF_, r.AF_alt);
    z80ex_set_reg(z, regBC_, r.BC_alt);
    z80ex_set_reg(z, regDE_, r.DE_alt);
    z80ex_set_reg(z, regHL_, r.HL_alt);
    z80ex_set_reg(z, regI, r.I);
    z80ex_set_reg(z, regIM, r.im);
    z80ex_set_reg(z, regIFF1, r.iff1);
    z80ex_set_reg(z, regIFF2, r.iff2);
    // There is no R register here, and LD A,R leaves A as it is. Preloading
    // the peer's R so that it holds A when ED 5F reads it (after the two
    // opcode fetches) lets the peer give the same result.
    uint8_t a = static_cast<uint8_t>(r.AF >> 8);
    z80ex_set_reg(z, regR, static_cast<uint8_t>((a - 2) & 0x7F));
    z80ex_set_reg(z, regR7, a & 0x80);
}

void load_ours(const Regs& r) {
    cpu.AF = r.AF;
    cpu.BC = r.BC;
    cpu.DE = r.DE;
    cpu.HL = r.HL;
    cpu.IX = r.IX;
    cpu.IY = r.IY;
    cpu.PC = r.PC;
    cpu.SP = r.SP;
    cpu.AF_alt = r.AF_alt;
    cpu.BC_alt = r.BC_alt;
    cpu.DE_alt = r.DE_alt;
    cpu.HL_alt = r.HL_alt;
    cpu.I = r.I;
    cpu.int_state = static_cast<uint8_t>((r.iff1 ? IFF1 : 0) | (r.iff2 ? IFF2 : 0) | (r.im == 1 ? IM1_BIT : 0) |
                                         (r.im == 2 ? IM2_BIT : 0));
    cpu.halted = r.halted;
}

std::string describe(const Regs& r) {
    char s[200];
    std::snprintf(s, sizeof s,
                  "AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X PC=%04X SP=%04X AF'=%04X BC'=%04X DE'=%04X "
                  "HL'=%04X I=%02X IFF1=%u IFF2=%u IM=%u halted=%u",
                  r.AF, r.BC, r.DE, r.HL, r.IX, r.IY, r.PC, r.SP, r.AF_alt, r.BC_alt, r.DE_alt, r.HL_alt, r.I,
                  r.iff1, r.iff2, r.im, r.halted);
    return s;
}

// ---- our memory ----

uint8_t& our_byte(uint16_t address) { return bus.memory[address]; }
uint8_t& dirty_flag(int line) { return bus.written[line]; }

// ---- what an instruction is, for the rules ----

enum class Kind {
    base,             // unprefixed, or DD/FD before an opcode that runs as unprefixed or indexed
    cb,
    ed,
    index_cb,         // DD CB d op / FD CB d op
    repeated_prefix,  // DD or FD followed by DD or FD
    index_ed,         // DD or FD followed by ED
    index_halt,       // DD 76 / FD 76
};

struct Decoded {
    Kind kind;
    bool indexed;  // a DD or FD prefix came first
    uint8_t op;    // the opcode byte that decides (for index_cb: the op byte)
};

Decoded decode(uint16_t pc) {
    uint8_t b0 = peer_mem[pc];
    uint8_t b1 = peer_mem[static_cast<uint16_t>(pc + 1)];
    if (b0 == 0xDD || b0 == 0xFD) {
        if (b1 == 0xDD || b1 == 0xFD) return {Kind::repeated_prefix, true, b1};
        if (b1 == 0xED) return {Kind::index_ed, true, b1};
        if (b1 == 0x76) return {Kind::index_halt, true, b1};
        if (b1 == 0xCB) return {Kind::index_cb, true, peer_mem[static_cast<uint16_t>(pc + 3)]};
        return {Kind::base, true, b1};
    }
    if (b0 == 0xCB) return {Kind::cb, false, b1};
    if (b0 == 0xED) return {Kind::ed, false, b1};
    return {Kind::base, false, b0};
}

// ---- the rules ----

enum Rule {
    // Adjustments of the peer's result.
    RULE_FLAGS_5_3,         // bits 5 and 3 of F are never computed from a result
    RULE_DAA,               // DAA clears H; outside the Zilog manual's table its result is its own
    RULE_BIT_S_PV,          // BIT leaves S and P/V as they were
    RULE_LD_A_IR_IFF1,      // LD A,I and LD A,R report IFF1 in P/V
    RULE_LD_A_R_KEEPS_A,    // no R register: LD A,R leaves A (the peer's R is preloaded with A)
    RULE_IO_BLOCK_FLAGS,    // INI/IND/OUTI/OUTD and their repeats assign F whole: 0x42 or 0x02
    RULE_OUT_N_HIGH_ZERO,   // OUT (n),A puts 0 on the high byte of the port address
    RULE_EI_DI_KEEP_IFF2,   // EI and DI change IFF1 alone
    RULE_RETI_PLAIN,        // RETI is a plain return: the flip-flops stay as they were
    RULE_HALT_PC_PAST,      // halted, PC is past the HALT (the peer keeps it on the HALT until the interrupt)
    // Results stated outright.
    RULE_ED_DOES_NOTHING,   // the NEG, RETN, IM and OUT (C),0 copies among the ED bytes do nothing
    RULE_ED_ED_STEPS_BACK,  // ED ED: the second ED is the prefix of the next instruction
    RULE_INDEX_ED,          // DD/FD ED: both bytes consumed, nothing else
    RULE_INDEX_HALT,        // DD/FD 76: nothing with IFF1 clear, steps back to the 76 with it set
    RULE_REPEATED_PREFIX,   // DD/FD DD/FD: steps back to the second prefix
    RULE_INDEX_CB_COPIES,   // DD/FD CB d op with a register copy: nothing at all
    RULE_COUNT
};

const char* const rule_names[RULE_COUNT] = {
    "flags-5-3-not-computed", "daa-own-h-and-non-bcd", "bit-keeps-s-pv",        "ld-a-i/r-p/v-is-iff1",
    "ld-a-r-keeps-a",         "io-block-flags-whole",  "out-n-a-high-byte-0",   "ei-di-keep-iff2",
    "reti-plain-return",      "halt-pc-past-the-halt", "ed-copies-do-nothing",
    "ed-ed-steps-back",       "dd/fd-ed-consumed",     "dd/fd-76",              "repeated-prefix",
    "dd/fd-cb-copies-do-nothing",
};

bool ed_does_nothing(uint8_t op) {
    switch (op) {
        case 0x4C: case 0x54: case 0x5C: case 0x64: case 0x6C: case 0x74: case 0x7C:  // NEG copies
        case 0x55: case 0x5D: case 0x65: case 0x6D: case 0x75: case 0x7D:             // RETN copies
        case 0x4E: case 0x66: case 0x6E: case 0x76: case 0x7E:                        // IM copies
        case 0x71:                                                                    // OUT (C),0
            return true;
        default:
            return false;
    }
}
bool is_io_block(uint8_t op) { return (op & 0xE6) == 0xA2; }  // A2 A3 AA AB B2 B3 BA BB
bool is_repeat(uint8_t op) { return op >= 0xB0 && op <= 0xBB && (op & 4) == 0; }

// The Zilog manual's DAA table: the inputs a BCD addition or subtraction can
// leave. Within it this processor's DAA agrees with the manual.
bool in_zilog_daa_table(uint8_t a, uint8_t f) {
    int hi = a >> 4, lo = a & 15;
    bool c = f & FLAG_C, h = f & FLAG_H, n = f & FLAG_N;
    if (!n) {
        if (!c && !h) return true;
        if (!c && h) return lo <= 3;
        if (c && !h) return hi <= 2;
        return hi <= 3 && lo <= 3;
    }
    if (!c && !h) return hi <= 9 && lo <= 9;
    if (!c && h) return hi <= 8 && lo >= 6;
    if (c && !h) return hi >= 7 && lo <= 9;
    return hi >= 6 && lo >= 6;
}

struct Stats {
    long compared = 0;
    long by_kind[7] = {};
    long applied[RULE_COUNT] = {};
    long hid[RULE_COUNT] = {};  // times the rule changed the result wanted from the peer's
};

// ---- the comparison ----

struct Outcome {
    Regs regs;
    std::vector<PortAccess> ports;
    std::vector<int> lines;  // memory lines written
    uint64_t tstates;        // the instruction's
};

std::vector<std::string> differences(const Outcome& want, const Outcome& got) {
    std::vector<std::string> d;
    char s[120];
    auto reg = [&](const char* name, unsigned w, unsigned g) {
        if (w != g) {
            std::snprintf(s, sizeof s, "%s: want %02X, got %02X", name, w, g);
            d.push_back(s);
        }
    };
    const Regs &w = want.regs, &g = got.regs;
    reg("A", w.AF >> 8, g.AF >> 8);
    reg("F", w.AF & 0xFF, g.AF & 0xFF);
    reg("BC", w.BC, g.BC);
    reg("DE", w.DE, g.DE);
    reg("HL", w.HL, g.HL);
    reg("IX", w.IX, g.IX);
    reg("IY", w.IY, g.IY);
    reg("PC", w.PC, g.PC);
    reg("SP", w.SP, g.SP);
    reg("AF'", w.AF_alt, g.AF_alt);
    reg("BC'", w.BC_alt, g.BC_alt);
    reg("DE'", w.DE_alt, g.DE_alt);
    reg("HL'", w.HL_alt, g.HL_alt);
    reg("I", w.I, g.I);
    reg("IFF1", w.iff1, g.iff1);
    reg("IFF2", w.iff2, g.iff2);
    reg("IM", w.im, g.im);
    reg("halted", w.halted, g.halted);
    if (want.tstates != got.tstates) {
        std::snprintf(s, sizeof s, "T-states: want %llu, got %llu", static_cast<unsigned long long>(want.tstates),
                      static_cast<unsigned long long>(got.tstates));
        d.push_back(s);
    }
    if (want.lines != got.lines) {
        std::snprintf(s, sizeof s, "memory lines written: want %zu, got %zu", want.lines.size(), got.lines.size());
        d.push_back(s);
    } else {
        for (int line : want.lines) {
            for (int i = 0; i < LINE_SIZE; ++i) {
                uint16_t a = static_cast<uint16_t>(line * LINE_SIZE + i);
                if (peer_mem[a] != our_byte(a)) {
                    std::snprintf(s, sizeof s, "memory %04X: want %02X, got %02X", a, peer_mem[a], our_byte(a));
                    d.push_back(s);
                }
            }
        }
    }
    if (want.ports != got.ports) {
        std::string p = "ports: want";
        for (auto& a : want.ports) {
            std::snprintf(s, sizeof s, " %s %04X=%02X", a.out ? "out" : "in", a.port, a.value);
            p += s;
        }
        p += "; got";
        for (auto& a : got.ports) {
            std::snprintf(s, sizeof s, " %s %04X=%02X", a.out ? "out" : "in", a.port, a.value);
            p += s;
        }
        d.push_back(p);
    }
    return d;
}

bool same(const Outcome& a, const Outcome& b) {
    return a.regs == b.regs && a.ports == b.ports && a.lines == b.lines && a.tstates == b.tstates;
}

std::vector<int> our_written_lines() {
    std::vector<int> lines;
    for (int line = 0; line < LINES; ++line)
        if (dirty_flag(line)) lines.push_back(line);
    return lines;
}

std::vector<int> peer_written_lines() {
    std::array<bool, LINES> hit{};
    for (uint16_t a : peer_writes) hit[a / LINE_SIZE] = true;
    std::vector<int> lines;
    for (int line = 0; line < LINES; ++line)
        if (hit[line]) lines.push_back(line);
    return lines;
}

// ---- the random streams ----

struct Generator {
    std::mt19937 rng;
    explicit Generator(uint32_t seed) : rng(seed) {}
    uint8_t byte() { return static_cast<uint8_t>(rng()); }
    unsigned below(unsigned n) { return static_cast<unsigned>(rng() % n); }

    // One instruction's worth of bytes, weighted so that every prefix group
    // gets its share; operand bytes are random.
    std::array<uint8_t, 4> instruction() {
        std::array<uint8_t, 4> b{byte(), byte(), byte(), byte()};
        unsigned pick = below(100);
        auto index = [&] { return below(2) ? 0xDD : 0xFD; };
        if (pick < 34) {
            while (b[0] == 0xCB || b[0] == 0xDD || b[0] == 0xED || b[0] == 0xFD) b[0] = byte();
        } else if (pick < 48) {
            b[0] = 0xCB;
        } else if (pick < 68) {
            b[0] = 0xED;
            // Mostly the second bytes that have an operation.
            unsigned where = below(8);
            if (where < 4) b[1] = static_cast<uint8_t>(0x40 + below(64));
            else if (where < 6) b[1] = static_cast<uint8_t>(0xA0 + below(28));
        } else if (pick < 88) {
            b[0] = static_cast<uint8_t>(index());
            if (below(12) == 0) {
                const uint8_t special[] = {0xDD, 0xFD, 0xED, 0x76};
                b[1] = special[below(4)];
            }
        } else {
            b[0] = static_cast<uint8_t>(index());
            b[1] = 0xCB;
        }
        return b;
    }
};

class Z80exPeer : public ::testing::Test {
protected:
    void SetUp() override {
        cputest::fresh();
        bus.device = device_value;
        peer = z80ex_create(peer_read, nullptr, peer_write, nullptr, peer_in, nullptr, peer_out, nullptr,
                            peer_int_vector, nullptr);
        ASSERT_NE(peer, nullptr);
    }
    void TearDown() override {
        z80ex_destroy(peer);
    }

    void fill_memory(Generator& g) {
        for (int a = 0; a < 65536; ++a) {
            uint8_t v = g.byte();
            peer_mem[a] = v;
            our_byte(static_cast<uint16_t>(a)) = v;
        }
    }

    void random_state(Generator& g) {
        Regs r{};
        uint16_t* words[] = {&r.AF, &r.BC, &r.DE, &r.HL, &r.IX, &r.IY, &r.PC, &r.SP,
                             &r.AF_alt, &r.BC_alt, &r.DE_alt, &r.HL_alt};
        for (uint16_t* w : words) *w = static_cast<uint16_t>(g.rng());
        r.I = g.byte();
        r.iff1 = static_cast<uint8_t>(g.below(2));
        r.iff2 = static_cast<uint8_t>(g.below(2));
        r.im = static_cast<uint8_t>(g.below(3));
        load_ours(r);
    }

    void put_instruction(uint16_t pc, const std::array<uint8_t, 4>& bytes) {
        for (int i = 0; i < 4; ++i) {
            uint16_t a = static_cast<uint16_t>(pc + i);
            peer_mem[a] = bytes[i];
            our_byte(a) = bytes[i];
        }
    }

    // Runs the instruction at our PC on both and compares; returns the
    // differences left after the rules. went_back tells that the instruction
    // set PC back into itself (an element of a repeating block instruction,
    // a repeated prefix, ED ED, DD 76), so the stream should go on from there.
    std::vector<std::string> step(Stats& stats, bool* went_back = nullptr) {
        const Regs before = our_regs();
        const uint16_t pc = before.PC;
        const Decoded ins = decode(pc);
        const uint8_t before_f = f_of(before);
        uint8_t bytes[4];
        for (int i = 0; i < 4; ++i) bytes[i] = peer_mem[static_cast<uint16_t>(pc + i)];

        port_seed = static_cast<uint32_t>(stats.compared * 2654435761u);
        bus.ports.clear();
        peer_ports.clear();
        peer_writes.clear();
        for (int line = 0; line < LINES; ++line) dirty_flag(line) = 0;

        load_peer(peer, before);
        const uint64_t start = cpu.tstates;
        cputest::z80_step();
        if (spoil) spoil();
        const Regs after = our_regs();
        const uint64_t took = cpu.tstates - start;
        if (went_back) {
            bool mid = ins.kind == Kind::repeated_prefix || ins.kind == Kind::index_halt ||
                       (ins.kind == Kind::ed && ins.op == 0xED);
            bool repeat = ins.kind == Kind::ed && is_repeat(ins.op);
            *went_back = (repeat && after.PC == pc) || (mid && after.PC == static_cast<uint16_t>(pc + 1));
        }
        Outcome got{after, our_ports(), our_written_lines(), took};

        // The peer runs one instruction; its prefixes are steps of their own.
        uint64_t peer_t = 0;
        auto peer_instruction = [&] {
            int guard = 0;
            do peer_t += static_cast<uint64_t>(z80ex_step(peer));
            while (z80ex_last_op_type(peer) != 0 && ++guard < 70000);
        };
        peer_instruction();

        std::vector<Rule> applied;
        Outcome want;
        Outcome peer_result;
        bool stated = true;  // the rule states the whole result
        Regs expect = before;
        uint64_t expect_t = 0;  // 0: the peer's count, which is the documented one

        switch (ins.kind) {
            case Kind::repeated_prefix:
                applied.push_back(RULE_REPEATED_PREFIX);
                expect.PC = static_cast<uint16_t>(pc + 1);
                expect_t = 4;
                break;
            case Kind::index_ed:
                applied.push_back(RULE_INDEX_ED);
                expect.PC = static_cast<uint16_t>(pc + 2);
                expect_t = 8;
                break;
            case Kind::index_halt:
                applied.push_back(RULE_INDEX_HALT);
                expect.PC = static_cast<uint16_t>(pc + (before.iff1 ? 1 : 2));
                expect_t = before.iff1 ? 4 : 8;
                break;
            case Kind::index_cb:
                if ((ins.op & 7) != 6 && (ins.op & 0xC0) != 0x40) {
                    applied.push_back(RULE_INDEX_CB_COPIES);
                    expect.PC = static_cast<uint16_t>(pc + 4);
                } else {
                    stated = false;
                }
                break;
            case Kind::ed:
                if (ed_does_nothing(ins.op)) {
                    applied.push_back(RULE_ED_DOES_NOTHING);
                    expect.PC = static_cast<uint16_t>(pc + 2);
                } else if (ins.op == 0xED) {
                    applied.push_back(RULE_ED_ED_STEPS_BACK);
                    expect.PC = static_cast<uint16_t>(pc + 1);
                    expect_t = 4;
                } else {
                    stated = false;
                }
                break;
            case Kind::base:
            case Kind::cb:
                stated = false;
                break;
        }

        peer_result = {peer_regs(peer), peer_ports, peer_written_lines(), peer_t};

        // Each rule counts the steps where it changed the result wanted.
        auto count = [&](Rule r, bool changed) {
            ++stats.applied[r];
            if (changed) ++stats.hid[r];
        };
        if (stated) {
            want = {expect, {}, {}, expect_t ? expect_t : peer_t};
            for (Rule r : applied) count(r, !same(want, peer_result));
        } else {
            want = peer_result;
            Regs& w = want.regs;
            // Applies one rule's change to the peer's result.
            auto adjust = [&](Rule r, auto&& change) {
                applied.push_back(r);
                const Outcome was = want;
                change();
                count(r, !same(was, want));
            };
            auto flags = [&](uint8_t keep, uint8_t value) {
                set_f(w, static_cast<uint8_t>((f_of(w) & keep) | (value & ~keep)));
            };
            if (ins.kind == Kind::base && ins.op == 0x27) {
                adjust(RULE_DAA, [&] {
                    flags(static_cast<uint8_t>(~FLAG_H), 0);
                    if (!in_zilog_daa_table(static_cast<uint8_t>(before.AF >> 8), before_f)) {
                        constexpr uint8_t own = FLAG_S | FLAG_Z | FLAG_PV | FLAG_C;
                        w.AF = static_cast<uint16_t>((after.AF & 0xFF00) | (w.AF & 0xFF));
                        flags(static_cast<uint8_t>(~own), f_of(after));
                    }
                });
            }
            if ((ins.kind == Kind::cb || ins.kind == Kind::index_cb) && (ins.op & 0xC0) == 0x40)
                adjust(RULE_BIT_S_PV,
                       [&] { flags(static_cast<uint8_t>(~(FLAG_S | FLAG_PV)), before_f); });
            if (ins.kind == Kind::ed && (ins.op == 0x57 || ins.op == 0x5F)) {
                adjust(RULE_LD_A_IR_IFF1,
                       [&] { flags(static_cast<uint8_t>(~FLAG_PV), before.iff1 ? FLAG_PV : 0); });
                // Done by the peer's preloaded R; nothing to change here.
                if (ins.op == 0x5F) adjust(RULE_LD_A_R_KEEPS_A, [] {});
            }
            if (ins.kind == Kind::ed && is_io_block(ins.op)) {
                adjust(RULE_IO_BLOCK_FLAGS, [&] { set_f(w, (w.BC >> 8) == 0 ? 0x42 : 0x02); });
            } else {
                // Whatever this processor left there; that it only ever
                // clears or keeps them is checked apart below.
                adjust(RULE_FLAGS_5_3, [&] { flags(static_cast<uint8_t>(~0x28), f_of(after)); });
            }
            if (ins.kind == Kind::base && ins.op == 0xD3)
                adjust(RULE_OUT_N_HIGH_ZERO, [&] {
                    for (auto& a : want.ports) a.port &= 0x00FF;
                });
            if (ins.kind == Kind::base && (ins.op == 0xF3 || ins.op == 0xFB))
                adjust(RULE_EI_DI_KEEP_IFF2, [&] { w.iff2 = before.iff2; });
            if (ins.kind == Kind::ed && ins.op == 0x4D) adjust(RULE_RETI_PLAIN, [&] { w.iff1 = before.iff1; });
            if (ins.kind == Kind::base && ins.op == 0x76 && !ins.indexed)
                adjust(RULE_HALT_PC_PAST, [&] { w.PC = static_cast<uint16_t>(pc + 1); });
        }

        auto diff = differences(want, got);

        // Bits 5 and 3: cleared or kept, never computed; only a load of F
        // as data (POP AF, EX AF,AF') brings in new ones.
        const bool loads_f = ins.kind == Kind::base && (ins.op == 0xF1 || ins.op == 0x08);
        uint8_t f53 = f_of(after) & 0x28;
        if (!loads_f && f53 != 0 && f53 != (before_f & 0x28)) {
            char s[80];
            std::snprintf(s, sizeof s, "flag bits 5 and 3 computed: F %02X -> %02X", before_f, f_of(after));
            diff.push_back(s);
        }

        ++stats.compared;
        ++stats.by_kind[static_cast<int>(ins.kind)];

        if (!diff.empty()) {
            char head[160];
            std::snprintf(head, sizeof head, "instruction %02X %02X %02X %02X at %04X", bytes[0], bytes[1], bytes[2],
                          bytes[3], pc);
            std::string m = head;
            if (!applied.empty()) {
                m += " (rules:";
                for (Rule r : applied) m += std::string(" ") + rule_names[r];
                m += ")";
            }
            m += "\n  before: " + describe(before) + "\n  ours:   " + describe(after) +
                 "\n  peer:   " + describe(peer_result.regs);
            for (auto& s : diff) m += "\n  " + s;
            diff.assign(1, m);
        }

        // Carry on from our state: both memories equal again, whoever wrote.
        for (int line : got.lines)
            for (int i = 0; i < LINE_SIZE; ++i) {
                uint16_t a = static_cast<uint16_t>(line * LINE_SIZE + i);
                peer_mem[a] = our_byte(a);
            }
        for (uint16_t a : peer_writes) peer_mem[a] = our_byte(a);
        // A HALT is woken at once, as an interrupt would, so the stream goes
        // on after it.
        cpu.halted = 0;
        return diff;
    }

    // Random streams: cases of a fresh random memory and state, each running
    // `steps` instructions, most of them generated at PC just before they run.
    Stats run_streams(uint32_t seed, int cases, int steps, std::vector<std::string>& faults) {
        Stats stats;
        Generator g(seed);
        for (int c = 0; c < cases; ++c) {
            fill_memory(g);
            random_state(g);
            bool went_back = false;
            int same = 0;
            for (int s = 0; s < steps; ++s) {
                // Let an instruction that went back into itself continue a
                // while; a tenth of the time run whatever memory holds.
                same = went_back ? same + 1 : 0;
                if ((!went_back || same > 64) && g.below(10) != 0) put_instruction(cpu.PC, g.instruction());
                auto d = step(stats, &went_back);
                if (!d.empty() && faults.size() < 40) faults.push_back(d[0]);
            }
            for (int a = 0; a < 65536; ++a)
                if (peer_mem[a] != our_byte(static_cast<uint16_t>(a))) {
                    faults.push_back("memories differ at the end of a case");
                    break;
                }
        }
        return stats;
    }

    Z80EX_CONTEXT* peer = nullptr;
    void (*spoil)() = nullptr;  // plants a fault in our result (self-test)
};

void print_stats(const Stats& s) {
    std::printf("compared %ld instructions: %ld base/indexed, %ld CB, %ld ED, %ld DD/FD CB, %ld repeated prefix, "
                "%ld DD/FD ED, %ld DD/FD 76\n",
                s.compared, s.by_kind[0], s.by_kind[1], s.by_kind[2], s.by_kind[3], s.by_kind[4], s.by_kind[5],
                s.by_kind[6]);
    std::printf("%-28s %10s %10s\n", "rule", "applied", "differed");
    for (int r = 0; r < RULE_COUNT; ++r) std::printf("%-28s %10ld %10ld\n", rule_names[r], s.applied[r], s.hid[r]);
}

TEST_F(Z80exPeer, RandomStreamsAgreeOutsideTheDefinedDifferences) {
    std::vector<std::string> faults;
    Stats stats = run_streams(20240611, 400, 1000, faults);
    print_stats(stats);
    for (auto& f : faults) ADD_FAILURE() << f;
}

// Accepting an interrupt, maskable in each mode (with nothing on the data
// bus: 0xFF) and non-maskable, from random states: registers, the bytes
// pushed and the T-states agree. IFF2 is this processor's own: EI and DI
// leave it alone, so a maskable interrupt keeps it and an NMI saves IFF1 in
// it, where the peer clears it and keeps it.
TEST_F(Z80exPeer, InterruptAcceptanceAgrees) {
    Generator g(77);
    for (int c = 0; c < 1000; ++c) {
        fill_memory(g);
        random_state(g);
        const bool nmi = g.below(4) == 0;
        cpu.int_state |= IFF1;
        const Regs before = our_regs();
        load_peer(peer, before);
        for (int line = 0; line < LINES; ++line) dirty_flag(line) = 0;
        peer_writes.clear();
        const uint64_t start = cpu.tstates;
        if (nmi) z80_nmi(cpu, bus);
        else ASSERT_TRUE(z80_interrupt(cpu, bus));
        const uint64_t peer_t = static_cast<uint64_t>(nmi ? z80ex_nmi(peer) : z80ex_int(peer));
        ASSERT_GT(peer_t, 0u) << "the peer did not take it";
        Outcome got{our_regs(), {}, our_written_lines(), cpu.tstates - start};
        Outcome want{peer_regs(peer), {}, peer_written_lines(), peer_t};
        want.regs.iff2 = nmi ? before.iff1 : before.iff2;
        auto diff = differences(want, got);
        for (auto& d : diff)
            ADD_FAILURE() << (nmi ? "NMI" : "IM " + std::to_string(before.im)) << " from " << describe(before) << ": "
                          << d;
    }
}

// The comparison itself must see a wrong register, a stray memory write and
// a wrong port access: each is planted after our instruction has run.
TEST_F(Z80exPeer, ComparisonSeesPlantedFaults) {
    Regs r = our_regs();
    r.PC = 0x8000;
    r.iff1 = 1;
    load_ours(r);
    struct Plant {
        const char* what;
        std::array<uint8_t, 4> code;
        void (*spoil)();
        const char* expected;
    };
    const Plant plants[] = {
        {"register", {0x00, 0, 0, 0}, [] { cpu.BC ^= 0x0100; }, "BC:"},
        {"memory", {0x00, 0, 0, 0}, [] { cputest::mem_write(0x1234, static_cast<uint8_t>(cputest::mem_read(0x1234) + 1)); },
         "memory lines written"},
        {"port", {0x00, 0, 0, 0}, [] { bus.ports.push_back({true, 0x12FE, 0, 0}); }, "ports:"},
        {"time", {0x00, 0, 0, 0}, [] { ++cpu.tstates; }, "T-states:"},
    };
    for (const Plant& p : plants) {
        SCOPED_TRACE(p.what);
        put_instruction(cpu.PC, p.code);
        spoil = p.spoil;
        Stats stats;
        auto d = step(stats);
        spoil = nullptr;
        ASSERT_EQ(d.size(), 1u);
        EXPECT_NE(d[0].find(p.expected), std::string::npos) << d[0];
    }
}

}  // namespace
