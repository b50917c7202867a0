// ED port instructions: IN r,(C), OUT (C),r and the I/O block instructions,
// seen through the test bus's port log: the port address of every access,
// its value, its order and the T-state at which its I/O cycle begins.
#include <gtest/gtest.h>

#include "cpu_fixture.h"

namespace orvane {
namespace {

using namespace cputest;

constexpr uint16_t CODE = 0x8000;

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

// Input blocks use B before the step's decrement as the high byte; F is
// assigned whole, 0x42 when B reaches 0 and 0x02 otherwise.
TEST_F(EdPorts, InputStepsUseBBeforeTheDecrement) {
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
    };
    for (const auto& c : cases) {
        cpu.BC = static_cast<uint16_t>(c.b << 8 | 0xFE);
        cpu.HL = 0x9100;
        cpu.tstates = 0;
        set_F(c.f_before);
        bus.ports.clear();
        run_at(CODE, {0xED, c.op});
        ASSERT_EQ(bus.ports.size(), 1u);
        EXPECT_EQ(bus.ports[0], (PortAccess{false, static_cast<uint16_t>(c.b << 8 | 0xFE),
                                            device(static_cast<uint16_t>(c.b << 8 | 0xFE), 0), 9}));
        EXPECT_EQ(mem_read(0x9100), bus.ports[0].value) << std::hex << int{c.op} << " B " << int{c.b};
        EXPECT_EQ(hi(cpu.BC), static_cast<uint8_t>(c.b - 1));
        EXPECT_EQ(reg_F(), c.f_after) << std::hex << int{c.op} << " B " << int{c.b};
        EXPECT_EQ(cpu.HL, 0x9100 + c.dir);
        EXPECT_EQ(cpu.tstates, 16u);
    }
}

// Output blocks put out B after the step's decrement as the high byte.
TEST_F(EdPorts, OutputStepsUseBAfterTheDecrementAndSetFWhole) {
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
        cpu.BC = static_cast<uint16_t>(c.b << 8 | 0xE8);
        cpu.HL = 0x9100;
        cpu.tstates = 0;
        mem_write(0x9100, static_cast<uint8_t>(0x40 + c.b));
        set_F(c.f_before);
        bus.ports.clear();
        run_at(CODE, {0xED, c.op});
        ASSERT_EQ(bus.ports.size(), 1u);
        EXPECT_EQ(bus.ports[0], (PortAccess{true, static_cast<uint16_t>(static_cast<uint8_t>(c.b - 1) << 8 | 0xE8),
                                            static_cast<uint8_t>(0x40 + c.b), 12}))
            << std::hex << int{c.op};
        EXPECT_EQ(hi(cpu.BC), static_cast<uint8_t>(c.b - 1));
        EXPECT_EQ(reg_F(), c.f_after) << std::hex << int{c.op} << " B " << int{c.b};
        EXPECT_EQ(cpu.HL, 0x9100 + c.dir);
        EXPECT_EQ(cpu.tstates, 16u);
    }
}

// B = 0 is 256 steps, all in one run without a deadline; each step reads
// the port anew, 21 T-states after the one before.
TEST_F(EdPorts, RepeatingInputWithZeroCountReads256Bytes) {
    for (uint8_t op : {uint8_t{0xB2}, uint8_t{0xBA}}) {  // INIR, INDR
        for (uint16_t a = 0x9000; a < 0x9300; ++a) mem_write(a, 0x00);
        cpu.BC = 0x00FE;
        cpu.HL = 0x9100;
        cpu.tstates = 0;
        set_F(0x00);
        bus.ports.clear();
        run_whole_at(CODE, {0xED, op});
        int dir = op == 0xB2 ? 1 : -1;
        EXPECT_EQ(cpu.PC, CODE + 2);
        EXPECT_EQ(cpu.BC, 0x00FE);
        EXPECT_EQ(cpu.HL, 0x9100 + 256 * dir);
        EXPECT_EQ(reg_F(), 0x42);
        EXPECT_EQ(cpu.tstates, 255u * 21 + 16);
        ASSERT_EQ(bus.ports.size(), 256u);
        for (int i = 0; i < 256; ++i) {
            const auto port = static_cast<uint16_t>(static_cast<uint8_t>(-i) << 8 | 0xFE);
            EXPECT_EQ(bus.ports[i], (PortAccess{false, port, device(port, i), 21u * i + 9})) << "step " << i;
            EXPECT_EQ(mem_read(static_cast<uint16_t>(0x9100 + i * dir)), device(port, i)) << std::hex << int{op};
        }
        EXPECT_EQ(mem_read(static_cast<uint16_t>(0x9100 + 256 * dir)), 0x00) << "one byte too many";
        EXPECT_EQ(mem_read(static_cast<uint16_t>(0x9100 - dir)), 0x00) << "a byte on the wrong side";
    }
}

TEST_F(EdPorts, RepeatingOutputWithZeroCountWrites256Bytes) {
    for (uint8_t op : {uint8_t{0xB3}, uint8_t{0xBB}}) {  // OTIR, OTDR
        int dir = op == 0xB3 ? 1 : -1;
        for (int i = 0; i < 256; ++i) mem_write(static_cast<uint16_t>(0x9100 + i * dir), static_cast<uint8_t>(i));
        cpu.BC = 0x00E8;
        cpu.HL = 0x9100;
        cpu.tstates = 0;
        set_F(0xFF);
        bus.ports.clear();
        run_whole_at(CODE, {0xED, op});
        EXPECT_EQ(cpu.PC, CODE + 2);
        EXPECT_EQ(cpu.BC, 0x00E8);
        EXPECT_EQ(cpu.HL, 0x9100 + 256 * dir);
        EXPECT_EQ(reg_F(), 0x42);
        EXPECT_EQ(cpu.tstates, 255u * 21 + 16);
        ASSERT_EQ(bus.ports.size(), 256u);
        for (int i = 0; i < 256; ++i) {
            const auto port = static_cast<uint16_t>(static_cast<uint8_t>(255 - i) << 8 | 0xE8);
            EXPECT_EQ(bus.ports[i], (PortAccess{true, port, static_cast<uint8_t>(i), 21u * i + 12})) << "step " << i;
        }
    }
}

}  // namespace
}  // namespace orvane
