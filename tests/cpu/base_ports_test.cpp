// IN A,(n) and OUT (n),A: which bytes make up the port address, what is
// read and written, and the T-state of the I/O cycle.
#include "cpu_fixture.h"

namespace orvane::cputest {
namespace {

using PortTest = CpuTest;

uint8_t from_port(uint16_t port, std::size_t) { return static_cast<uint8_t>((port >> 8) ^ (port & 0xFF) ^ 0x5A); }

TEST_F(PortTest, InputTakesAAsTheHighByte) {
    bus.device = from_port;
    cpu.AF = 0x7FA5;
    cpu.tstates = 1000;
    step_at(0x8000, {0xDB, 0xFE});
    ASSERT_EQ(bus.ports.size(), 1u);
    EXPECT_EQ(bus.ports[0], (PortAccess{false, 0x7FFE, from_port(0x7FFE, 0), 1007})) << "the I/O cycle follows 7 T";
    EXPECT_EQ(reg_A(), from_port(0x7FFE, 0));
    EXPECT_EQ(reg_F(), 0xA5) << "no flags change";
    EXPECT_EQ(cpu.PC, 0x8002);
    EXPECT_EQ(cpu.tstates, 1011u);
}

// The high byte is 0 here, not A: a defined departure from the Z80.
TEST_F(PortTest, OutputPutsZeroOnTheHighByte) {
    cpu.AF = 0x35FF;
    step_at(0x8000, {0xD3, 0xF8});
    ASSERT_EQ(bus.ports.size(), 1u);
    EXPECT_EQ(bus.ports[0], (PortAccess{true, 0x00F8, 0x35, 7}));
    EXPECT_EQ(cpu.AF, 0x35FF);
    EXPECT_EQ(cpu.PC, 0x8002);
    EXPECT_EQ(cpu.tstates, 11u);
}

// What a port handler sees in the record: the registers as the instruction
// left them so far, PC past its operand.
TEST_F(PortTest, RecordIsUpToDateAtTheAccess) {
    static Z80State seen;
    bus.device = [](uint16_t, std::size_t) -> uint8_t {
        seen = cpu;
        return 0;
    };
    cpu.HL = 0x1234;
    poke(0x8000, {0x23, 0x23, 0xDB, 0x10});  // INC HL; INC HL; IN A,(10h)
    cpu.PC = 0x8000;
    orvane::z80_run(cpu, bus, 6 + 6 + 1);
    EXPECT_EQ(seen.HL, 0x1236);
    EXPECT_EQ(seen.PC, 0x8004);
    EXPECT_EQ(seen.tstates, 12u + 7);
}

}  // namespace
}  // namespace orvane::cputest
