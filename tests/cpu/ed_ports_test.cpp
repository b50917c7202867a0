// ED port instructions: IN r,(C), OUT (C),r and the I/O block instructions,
// seen through the test bus's port log: the port address of every access,
// its value, its order and the T-state at which its I/O cycle begins.
#include <gtest/gtest.h>

#include "cpu_fixture.h"

namespace orvane::cputest {
namespace {

// A value that shows the whole port address and the access's place.
uint8_t device(uint16_t port, std::size_t index) {
    return static_cast<uint8_t>((port >> 8) * 3 + (port & 0xFF) + index * 17);
}

class EdPorts : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        bus.device = device;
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
    static uint8_t value;
    bus.device = [](uint16_t, std::size_t) { return value; };
    for (const auto& c : cases) {
        for (unsigned r = 0; r < 8; ++r) {  // r = 6 is IN (C): flags only
            distinct_registers();
            value = c.value;
            set_F(c.f_before);
            Z80State before = cpu;
            before.PC = CODE + 2;
            bus.ports.clear();
            run_at(CODE, {0xED, static_cast<uint8_t>(0x40 | r << 3)});
            Z80State expect = with_flags(r == 6 ? before : with_register(before, r, c.value), c.f_after);
            EXPECT_TRUE(same_registers(cpu, expect)) << "r " << r << " value " << int{c.value};
            EXPECT_EQ(reg_F(), c.f_after) << "r " << r << " value " << int{c.value};
            ASSERT_EQ(bus.ports.size(), 1u);
            EXPECT_EQ(bus.ports[0].port, before.BC) << "B is the high byte";
        }
    }
}

TEST_F(EdPorts, OutFromEveryRegisterWritesThePortInBC) {
    for (unsigned r = 0; r < 8; ++r) {
        if (r == 6) continue;  // ED 71 does nothing (see the ED group tests)
        distinct_registers();
        cpu.tstates = 0;
        Z80State before = cpu;
        before.PC = CODE + 2;
        bus.ports.clear();
        run_at(CODE, {0xED, static_cast<uint8_t>(0x41 | r << 3)});
        ASSERT_EQ(bus.ports.size(), 1u) << "r " << r;
        EXPECT_EQ(bus.ports[0], (PortAccess{true, before.BC, operand(r), 4 + 4})) << "r " << r;
        EXPECT_TRUE(same_registers(cpu, before)) << "r " << r;
    }
}

// One step of a block input or output. An input takes B before the step's
// decrement as the port's high byte and puts the byte at (HL); an output
// takes B after it and the byte from (HL). F is assigned whole, 0x42 when B
// reaches 0 and 0x02 otherwise.
TEST_F(EdPorts, BlockStepsTakeBAroundTheDecrementAndSetFWhole) {
    struct Case {
        uint8_t op;
        uint8_t b;
        uint8_t f_before;
        uint8_t f_after;
        int dir;
    } cases[] = {
        {0xA2, 0x01, 0x00, 0x42, 1},   // INI: B reaches 0
        {0xA2, 0xFF, 0xFF, 0x02, 1},   // all other flags cleared
        {0xAA, 0x01, 0xFF, 0x42, -1},  // IND
        {0xAA, 0x00, 0x00, 0x02, -1},  // B wraps to 0xFF
        {0xA3, 0x01, 0xFF, 0x42, 1},   // OUTI: B reaches 0
        {0xA3, 0x02, 0x01, 0x02, 1},   // C is cleared, not kept
        {0xAB, 0x01, 0x00, 0x42, -1},  // OUTD
        {0xAB, 0x00, 0xFF, 0x02, -1},  // B wraps to 0xFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "ED " << int{c.op} << " B " << int{c.b});
        const bool out = c.op & 1;
        const uint8_t low = out ? 0xE8 : 0xFE;
        const auto b_after = static_cast<uint8_t>(c.b - 1);
        cpu.BC = static_cast<uint16_t>(c.b << 8 | low);
        cpu.HL = 0x9100;
        cpu.tstates = 0;
        mem_write(0x9100, static_cast<uint8_t>(0x40 + c.b));
        set_F(c.f_before);
        bus.ports.clear();
        run_at(CODE, {0xED, c.op});
        const auto port = static_cast<uint16_t>((out ? b_after : c.b) << 8 | low);
        const uint8_t value = out ? static_cast<uint8_t>(0x40 + c.b) : device(port, 0);
        ASSERT_EQ(bus.ports.size(), 1u);
        EXPECT_EQ(bus.ports[0], (PortAccess{out, port, value, out ? 12u : 9u}));
        EXPECT_EQ(mem_read(0x9100), value);
        EXPECT_EQ(hi(cpu.BC), b_after);
        EXPECT_EQ(reg_F(), c.f_after);
        EXPECT_EQ(cpu.HL, 0x9100 + c.dir);
        EXPECT_EQ(cpu.tstates, 16u);
    }
}

// B = 0 is 256 steps, all in one run without a deadline; each step reaches
// the port anew, 21 T-states after the one before.
TEST_F(EdPorts, RepeatingBlocksWithZeroCountMove256Bytes) {
    for (uint8_t op : {uint8_t{0xB2}, uint8_t{0xBA}, uint8_t{0xB3}, uint8_t{0xBB}}) {  // INIR INDR OTIR OTDR
        SCOPED_TRACE(testing::Message() << std::hex << "ED " << int{op});
        const bool out = op & 1;
        const int dir = (op & 0x08) ? -1 : 1;
        const uint8_t low = out ? 0xE8 : 0xFE;
        for (uint16_t a = 0x9000; a < 0x9300; ++a) mem_write(a, 0x00);
        if (out)
            for (int i = 0; i < 256; ++i) mem_write(static_cast<uint16_t>(0x9100 + i * dir), static_cast<uint8_t>(i));
        cpu.BC = low;
        cpu.HL = 0x9100;
        cpu.tstates = 0;
        set_F(out ? 0xFF : 0x00);
        bus.ports.clear();
        run_whole_at(CODE, {0xED, op});
        EXPECT_EQ(cpu.PC, CODE + 2);
        EXPECT_EQ(cpu.BC, low);
        EXPECT_EQ(cpu.HL, 0x9100 + 256 * dir);
        EXPECT_EQ(reg_F(), 0x42);
        EXPECT_EQ(cpu.tstates, 255u * 21 + 16);
        ASSERT_EQ(bus.ports.size(), 256u);
        for (int i = 0; i < 256; ++i) {
            const auto b = static_cast<uint8_t>(out ? 255 - i : -i);  // after the decrement, or before it
            const auto port = static_cast<uint16_t>(b << 8 | low);
            const uint8_t value = out ? static_cast<uint8_t>(i) : device(port, static_cast<std::size_t>(i));
            EXPECT_EQ(bus.ports[i], (PortAccess{out, port, value, 21u * i + (out ? 12 : 9)})) << "step " << i;
            EXPECT_EQ(mem_read(static_cast<uint16_t>(0x9100 + i * dir)), value) << "step " << i;
        }
        EXPECT_EQ(mem_read(static_cast<uint16_t>(0x9100 + 256 * dir)), 0x00) << "one byte too many";
        EXPECT_EQ(mem_read(static_cast<uint16_t>(0x9100 - dir)), 0x00) << "a byte on the wrong side";
    }
}

}  // namespace
}  // namespace orvane::cputest
