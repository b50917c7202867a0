// The DD and FD prefixes over all second bytes, each compared with the
// unprefixed instruction on the same machine: untouched for the opcodes that
// do not use HL, with the index register in HL's place for those that do.
#include <set>

#include "cpu_fixture.h"

namespace orvane::cputest {
namespace {

struct IndexReg {
    const char* name;
    uint8_t prefix;
    uint16_t Z80State::*reg;
    uint16_t Z80State::*other;
};
const IndexReg index_regs[] = {{"IX", 0xDD, &Z80State::IX, &Z80State::IY}, {"IY", 0xFD, &Z80State::IY, &Z80State::IX}};

// The opcodes that a prefix turns to IX: the register forms (HL, H, L)...
const std::set<unsigned> register_forms = {
    0x09, 0x19, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x39,  //
    0x44, 0x45, 0x4C, 0x4D, 0x54, 0x55, 0x5C, 0x5D, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x67,  //
    0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6F, 0x7C, 0x7D,                                      //
    0x84, 0x85, 0x8C, 0x8D, 0x94, 0x95, 0x9C, 0x9D, 0xA4, 0xA5, 0xAC, 0xAD, 0xB4, 0xB5, 0xBC, 0xBD,
    0xE1, 0xE3, 0xE5, 0xE9, 0xF9};
// ...and the memory forms, where (HL) becomes (IX+d).
const std::set<unsigned> memory_forms = {0x34, 0x35, 0x36, 0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x7E, 0x70,
                                         0x71, 0x72, 0x73, 0x74, 0x75, 0x77, 0x86, 0x8E, 0x96, 0x9E, 0xA6,
                                         0xAE, 0xB6, 0xBE};
const std::set<unsigned> special = {0x76, 0xCB, 0xDD, 0xED, 0xFD};
// The rest, which a prefix leaves as they are.
const std::set<unsigned> plain_forms = [] {
    std::set<unsigned> plain;
    for (unsigned op = 0; op < 256; ++op)
        if (!special.count(op) && !register_forms.count(op) && !memory_forms.count(op)) plain.insert(op);
    return plain;
}();

class IndexDecodeTest : public CpuTest {
protected:
    // Registers with distinct halves, data all over the stack and operand
    // area, and interrupts on so that DI and EI both show.
    void SetUp() override {
        CpuTest::SetUp();
        for (unsigned a = 0x9000; a < 0xC000; ++a) poke(static_cast<uint16_t>(a), {static_cast<uint8_t>(a * 7 + 3)});
        distinct_registers();
        cpu.SP = 0xB000;  // in the data, so that pops and returns read some
        base = Snapshot::take();
    }

    Snapshot base;

    // The base state with HL and the index registers set, `x`'s to `index`,
    // and the code at `at`.
    Snapshot prepare(const IndexReg& x, uint16_t hl, uint16_t index, uint16_t other, uint16_t at,
                     std::initializer_list<uint8_t> code) const {
        base.restore();
        cpu.HL = hl;
        cpu.*x.reg = index;
        cpu.*x.other = other;
        poke(at, code);
        return Snapshot::take();
    }

    // One step from the address, leaving a snapshot of the machine after it.
    static Snapshot step_from(const Snapshot& start, uint16_t pc) {
        start.restore();
        cpu.PC = pc;
        z80_step();
        return Snapshot::take();
    }

    // `check(x, op)` for both index registers and each opcode of `ops`.
    template <class Check>
    static void each_form(const std::set<unsigned>& ops, Check check) {
        for (const auto& x : index_regs) {
            for (unsigned op : ops) {
                SCOPED_TRACE(testing::Message() << x.name << " opcode " << std::hex << op);
                check(x, static_cast<uint8_t>(op));
            }
        }
    }

    static void expect_same(const Snapshot& got, const Snapshot& want) {
        EXPECT_EQ(describe(got.regs), describe(want.regs));
        EXPECT_EQ(first_difference(got.ram, want.ram), -1);
    }
};

TEST_F(IndexDecodeTest, OpcodesWithoutHlRunAsUnprefixed) {
    each_form(plain_forms, [&](const IndexReg& x, uint8_t op) {
        // Prefix at 7FFF, so both forms find the opcode and its operands at
        // the same addresses.
        const Snapshot start = prepare(x, 0x9A3C, 0x5E71, 0x86C4, 0x7FFF, {x.prefix, op, 0x21, 0x90});
        Snapshot want = step_from(start, 0x8000);
        Snapshot got = step_from(start, 0x7FFF);
        expect_same(got, want);
    });
}

TEST_F(IndexDecodeTest, RegisterFormsUseTheIndexRegisterForHl) {
    each_form(register_forms, [&](const IndexReg& x, uint8_t op) {
        const Snapshot plain = prepare(x, 0x9A3C, 0x5E71, 0x86C4, 0x7FFF, {x.prefix, op, 0x21, 0x90});
        Snapshot prefixed = plain;
        std::swap(prefixed.regs.HL, prefixed.regs.*x.reg);

        Snapshot want = step_from(plain, 0x8000);
        Snapshot got = step_from(prefixed, 0x7FFF);
        std::swap(got.regs.HL, got.regs.*x.reg);
        expect_same(got, want);
    });
}

// (IX+d) with HL pointing at the same byte: the result must match (HL), and
// the register operand of the loads is plain H or L (their values differ
// from IXH and IXL here).
TEST_F(IndexDecodeTest, MemoryFormsUseTheDisplacedOperand) {
    each_form(memory_forms, [&](const IndexReg& x, uint8_t op) {
        const Snapshot start = prepare(x, 0x9110, 0x90F0, 0x9200, 0x7FFE, {x.prefix, op, 0x20, 0x21});

        // The plain form at 8000 finds its immediate byte at 8001, like the
        // prefixed one.
        start.restore();
        poke(0x8000, {op});
        cpu.PC = 0x8000;
        z80_step();
        poke(0x8000, {0x20});
        Snapshot want = Snapshot::take();

        Snapshot got = step_from(start, 0x7FFE);
        expect_same(got, want);
    });
}

}  // namespace
}  // namespace orvane::cputest
