// The test classes of the processor tests: a fresh processor and bus for
// each test, and the rotate and shift results shared by two groups.
#pragma once

#include <gtest/gtest.h>

#include "cpu_bus.h"

// The core's run on the test bus is compiled once, in
// tests/cpu/core_instance.cpp, not in every test file: it is most of each
// file's compile time.
extern template void orvane::z80_run<orvane::cputest::TestBus>(orvane::Z80State&, orvane::cputest::TestBus&, uint64_t);

namespace orvane::cputest {

class CpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        fresh();
        cpu.SP = 0xC000;
    }
    static void step_at(uint16_t address, std::initializer_list<uint8_t> code) { run_at(address, code); }
    static uint8_t peek(uint16_t address) { return mem_read(address); }
};

// Without the stack pointer set.
class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
};

// The rotate and shift results that both the CB and the indexed group give.
struct RotateCase {
    unsigned op;  // 0-7: RLC RRC RL RR SLA SRA SLL SRL
    uint8_t value;
    uint8_t f_before;
    uint8_t result;
    uint8_t f_after;
};

inline constexpr RotateCase rotate_cases[] = {
    {0, 0x81, 0x00, 0x03, 0x05},  // RLC: bit 7 into bit 0 and C
    {0, 0x00, 0xFF, 0x00, 0x44},  // RLC ignores the carry; H, N, 5, 3 cleared
    {1, 0x01, 0x00, 0x80, 0x81},  // RRC
    {1, 0x02, 0x01, 0x01, 0x00},  // RRC: odd parity, no carry out
    {2, 0x80, 0x00, 0x00, 0x45},  // RL with carry clear
    {2, 0x00, 0x01, 0x01, 0x00},  // RL takes the carry into bit 0
    {3, 0x01, 0x01, 0x80, 0x81},  // RR with carry set
    {3, 0x00, 0x00, 0x00, 0x44},  // RR with carry clear
    {4, 0x80, 0x28, 0x00, 0x45},  // SLA clears bits 5 and 3 of F
    {4, 0x41, 0x01, 0x82, 0x84},  // SLA puts 0 into bit 0 whatever the carry
    {5, 0x81, 0x00, 0xC0, 0x85},  // SRA keeps bit 7
    {5, 0x7E, 0xFF, 0x3F, 0x04},  // SRA of a positive byte
    {6, 0x80, 0x00, 0x01, 0x01},  // SLL puts 1 into bit 0
    {6, 0x00, 0x28, 0x01, 0x00},  // SLL of zero is never zero
    {7, 0x01, 0x00, 0x00, 0x45},  // SRL
    {7, 0x80, 0xFF, 0x40, 0x00},  // SRL puts 0 into bit 7
};

}  // namespace orvane::cputest
