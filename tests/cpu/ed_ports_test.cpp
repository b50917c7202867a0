#include <gtest/gtest.h>

#include "prefixed_step.h"
#include "sam/keyboard.h"
#include "sam/ports.h"
#include "video/palette.h"

namespace orvane {
namespace {

using test::run_at;

constexpr uint16_t CODE = 0x8000;
constexpr uint8_t PORT_SPARE = 253;       // reads back the last byte written, no other effect
constexpr uint8_t PORT_PRINT_DATA = 232;  // latched only
constexpr uint8_t PORT_LMPR = 250;
constexpr uint8_t PORT_KEYS = 254;  // rows chosen by the zero bits of the high byte
constexpr uint8_t PORT_CLUT = 248;  // the entry number is the low nibble of the high byte

// The keyboard port shows which high byte an input used: row 0 has a key
// held (0x1E with high byte 0, 0x1F when row 0 is not selected), and row 8,
// read with high byte 0xFF, holds 0x13.
class EdPorts : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        for (auto& row : key_matrix) row = 0xFF;
        key_matrix[0] = 0xFE;
        key_matrix[8] = 0xF3;
    }
    void TearDown() override {
        for (auto& row : key_matrix) row = 0xFF;
        MachineTest::TearDown();
    }
};

Z80State with_flags(Z80State s, uint8_t f) {
    s.AF = static_cast<uint16_t>((s.AF & 0xFF00) | f);
    return s;
}

TEST_F(EdPorts, InToEveryRegisterSetsParityFlagsAndKeepsCarry) {
    struct Case {
        uint8_t value;
        uint8_t f_before;
        uint8_t f_after;
    } cases[] = {{0x00, 0x01, 0x45}, {0x80, 0x28, 0x80}, {0x03, 0xFE, 0x04}, {0x7F, 0x13, 0x01}};
    for (const auto& c : cases) {
        for (unsigned r = 0; r < 8; ++r) {  // r = 6 is IN (C): flags only
            test::distinct_registers();
            set_lo(cpu.BC, PORT_SPARE);
            set_F(c.f_before);
            port_out(PORT_SPARE, 0, c.value);
            Z80State before = cpu;
            before.PC = CODE + 2;
            run_at(CODE, {0xED, static_cast<uint8_t>(0x40 | r << 3)});
            Z80State expect = with_flags(r == 6 ? before : test::with_register(before, r, c.value), c.f_after);
            EXPECT_TRUE(test::same_registers(cpu, expect)) << "r " << r << " value " << int{c.value};
            EXPECT_EQ(reg_F(), c.f_after) << "r " << r << " value " << int{c.value};
        }
    }
}

TEST_F(EdPorts, OutFromEveryRegisterWritesThePortInC) {
    for (unsigned r = 0; r < 8; ++r) {
        if (r == 6) continue;  // ED 71 does nothing (see the ED group tests)
        test::distinct_registers();
        set_lo(cpu.BC, PORT_SPARE);
        Z80State before = cpu;
        before.PC = CODE + 2;
        run_at(CODE, {0xED, static_cast<uint8_t>(0x41 | r << 3)});
        EXPECT_EQ(port_in(PORT_SPARE, 0), test::operand(r)) << "r " << r;
        EXPECT_TRUE(test::same_registers(cpu, before)) << "r " << r;
    }
}

TEST_F(EdPorts, InTakesTheHighAddressByteFromB) {
    set_lo(cpu.BC, PORT_KEYS);
    for (auto [b, expect] : {std::pair<uint8_t, uint8_t>{0xFE, 0x1E}, {0xFD, 0x1F}, {0x00, 0x1E}, {0xFF, 0x13}}) {
        set_hi(cpu.BC, b);
        run_at(CODE, {0xED, 0x78});  // IN A,(C)
        EXPECT_EQ(reg_A(), expect) << "B " << std::hex << int{b};
    }
}

// Input blocks use B before the step's decrement as the high byte; F is
// assigned whole, 0x42 when B reaches 0 and 0x02 otherwise.
TEST_F(EdPorts, InputStepsUseBBeforeTheDecrement) {
    struct Case {
        uint8_t op;
        uint8_t b;
        uint8_t f_before;
        uint8_t stored;
        uint8_t f_after;
        int dir;
    } cases[] = {
        {0xA2, 0x01, 0x00, 0x1F, 0x42, 1},   // INI, high byte 1: row 0 not selected
        {0xA2, 0xFF, 0xFF, 0x13, 0x02, 1},   // high byte 0xFF reads row 8; all other flags cleared
        {0xAA, 0x01, 0xFF, 0x1F, 0x42, -1},  // IND
        {0xA2, 0x06, 0xFF, 0x1E, 0x02, 1},   // high byte 6 selects row 0
    };
    for (const auto& c : cases) {
        cpu.BC = static_cast<uint16_t>(c.b << 8 | PORT_KEYS);
        cpu.HL = 0x9100;
        set_F(c.f_before);
        run_at(CODE, {0xED, c.op});
        EXPECT_EQ(mem_read(0x9100), c.stored) << std::hex << int{c.op} << " B " << int{c.b};
        EXPECT_EQ(hi(cpu.BC), static_cast<uint8_t>(c.b - 1));
        EXPECT_EQ(reg_F(), c.f_after) << std::hex << int{c.op} << " B " << int{c.b};
        EXPECT_EQ(cpu.HL, 0x9100 + c.dir);
    }
}

TEST_F(EdPorts, OutputStepsLatchTheByteAndSetFWhole) {
    struct Case {
        uint8_t op;
        uint8_t b;
        uint8_t f_before;
        uint8_t f_after;
        int dir;
    } cases[] = {
        {0xA3, 0x01, 0xFF, 0x42, 1},   // OUTI: B reaches 0
        {0xA3, 0x02, 0x01, 0x02, 1},   // C is cleared, not kept
        {0xAB, 0x01, 0x00, 0x42, -1},  // OUTD
        {0xAB, 0x00, 0xFF, 0x02, -1},  // B wraps to 0xFF
    };
    for (const auto& c : cases) {
        cpu.BC = static_cast<uint16_t>(c.b << 8 | PORT_PRINT_DATA);
        cpu.HL = 0x9100;
        mem_write(0x9100, static_cast<uint8_t>(0x40 + c.b));
        set_F(c.f_before);
        run_at(CODE, {0xED, c.op});
        EXPECT_EQ(port_in(PORT_PRINT_DATA, 0), 0x40 + c.b) << std::hex << int{c.op};
        EXPECT_EQ(hi(cpu.BC), static_cast<uint8_t>(c.b - 1));
        EXPECT_EQ(reg_F(), c.f_after) << std::hex << int{c.op} << " B " << int{c.b};
        EXPECT_EQ(cpu.HL, 0x9100 + c.dir);
    }
}

// Output blocks put out B after the step's decrement as the high byte,
// which the CLUT port shows as the entry written.
TEST_F(EdPorts, OutputStepsUseBAfterTheDecrement) {
    for (int e = 0; e < 16; ++e) set_clut_entry(e, 0x00);
    cpu.BC = static_cast<uint16_t>(1 << 8 | PORT_CLUT);
    cpu.HL = 0x9100;
    mem_write(0x9100, 0x7F);
    run_at(CODE, {0xED, 0xA3});  // OUTI: entry 0, not 1
    EXPECT_EQ(pc_palette[0].r, 56);
    EXPECT_EQ(pc_palette[1].r, 0);

    // OTDR over 16 entries: step k writes entry 15 - k from 0x9200 - k.
    for (int k = 0; k < 16; ++k) mem_write(static_cast<uint16_t>(0x9200 - k), static_cast<uint8_t>(k & 1 ? 0x02 : 0x20));
    cpu.BC = static_cast<uint16_t>(16 << 8 | PORT_CLUT);
    cpu.HL = 0x9200;
    run_at(CODE, {0xED, 0xBB});
    for (int k = 0; k < 16; ++k) EXPECT_EQ(pc_palette[15 - k].r, k & 1 ? 16 : 32) << "entry " << 15 - k;
    EXPECT_EQ(cpu.HL, 0x9200 - 16);
    EXPECT_EQ(reg_F(), 0x42);
}

// B = 0 is 256 steps, all in one execution; each step reads the port anew.
TEST_F(EdPorts, RepeatingInputWithZeroCountReads256Bytes) {
    for (uint8_t op : {uint8_t{0xB2}, uint8_t{0xBA}}) {  // INIR, INDR
        for (uint16_t a = 0x9000; a < 0x9300; ++a) mem_write(a, 0x00);
        cpu.BC = PORT_KEYS;
        cpu.HL = 0x9100;
        set_F(0x00);
        run_at(CODE, {0xED, op});
        int dir = op == 0xB2 ? 1 : -1;
        EXPECT_EQ(cpu.PC, CODE + 2);
        EXPECT_EQ(cpu.BC, PORT_KEYS);
        EXPECT_EQ(cpu.HL, 0x9100 + 256 * dir);
        EXPECT_EQ(reg_F(), 0x42);
        // Step i reads with high byte B = -i: 0xFF gives row 8, an even byte
        // selects row 0, an odd one does not.
        for (int i = 0; i < 256; ++i) {
            auto high = static_cast<uint8_t>(-i);
            uint8_t expect = high == 0xFF ? 0x13 : (high & 1) ? 0x1F : 0x1E;
            EXPECT_EQ(mem_read(static_cast<uint16_t>(0x9100 + i * dir)), expect) << std::hex << int{op} << " step " << i;
        }
        EXPECT_EQ(mem_read(static_cast<uint16_t>(0x9100 + 256 * dir)), 0x00) << "one byte too many";
        EXPECT_EQ(mem_read(static_cast<uint16_t>(0x9100 - dir)), 0x00) << "a byte on the wrong side";
    }
}

TEST_F(EdPorts, RepeatingOutputWithZeroCountWrites256Bytes) {
    for (uint8_t op : {uint8_t{0xB3}, uint8_t{0xBB}}) {  // OTIR, OTDR
        int dir = op == 0xB3 ? 1 : -1;
        for (int i = 0; i < 256; ++i) mem_write(static_cast<uint16_t>(0x9100 + i * dir), static_cast<uint8_t>(i));
        cpu.BC = PORT_PRINT_DATA;
        cpu.HL = 0x9100;
        set_F(0xFF);
        run_at(CODE, {0xED, op});
        EXPECT_EQ(cpu.PC, CODE + 2);
        EXPECT_EQ(cpu.BC, PORT_PRINT_DATA);
        EXPECT_EQ(cpu.HL, 0x9100 + 256 * dir);
        EXPECT_EQ(reg_F(), 0x42);
        EXPECT_EQ(port_in(PORT_PRINT_DATA, 0), 255) << "the last byte of the block";
    }
}

// A paging write by one OTIR step already applies to the next step's read.
TEST_F(EdPorts, RepeatingOutputSeesItsOwnPagingWrites) {
    // Section B holds page 1; its second byte differs from page 3's.
    page_table[1]->data[0] = 0x22;  // LMPR: section A page 2, B page 3
    page_table[1]->data[1] = 0x2A;
    page_table[3]->data[1] = 0x24;
    cpu.BC = static_cast<uint16_t>(2 << 8 | PORT_LMPR);
    cpu.HL = 0x4000;
    run_at(CODE, {0xED, 0xB3});  // the code sits in section C, which LMPR does not move
    EXPECT_EQ(lmpr, 0x24);
    EXPECT_EQ(port_in(PORT_LMPR, 0), 0x24);
    EXPECT_EQ(cpu.HL, 0x4002);
    EXPECT_EQ(hi(cpu.BC), 0);
}

}  // namespace
}  // namespace orvane
