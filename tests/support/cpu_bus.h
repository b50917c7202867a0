// The processor core on a flat 64 KB test bus, for the CPU tests, the z80ex
// peer test and the CPU fuzzer: the memory with the 128-byte lines written,
// a log of the port accesses with the T-state of each, an input device, the
// byte an interrupt acknowledge reads, and a stop request.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "cpu/z80.h"

namespace orvane::cputest {

struct PortAccess {
    bool out;
    uint16_t port;
    uint8_t value;
    uint64_t tstates;  // the counter as the access found it
    bool operator==(const PortAccess&) const = default;
};

constexpr int LINE_SIZE = 128;
constexpr int LINES = 65536 / LINE_SIZE;

// Where the tests put the instructions they run, clear of their data.
constexpr uint16_t CODE = 0x8000;

// The register pairs in the record's order: AF BC DE HL IX IY PC SP and the
// four alternates.
inline constexpr uint16_t Z80State::*register_pairs[] = {
    &Z80State::AF, &Z80State::BC,     &Z80State::DE,     &Z80State::HL,     &Z80State::IX,     &Z80State::IY,
    &Z80State::PC, &Z80State::SP,     &Z80State::AF_alt, &Z80State::BC_alt, &Z80State::DE_alt, &Z80State::HL_alt,
};

struct TestBus {
    uint8_t memory[65536] = {};
    uint8_t written[LINES] = {};  // 1 where a byte of the line was written
    std::vector<PortAccess> ports;
    // What an input reads, from the port and the access's place in the log;
    // without one every input reads 0xFF.
    uint8_t (*device)(uint16_t port, std::size_t index) = nullptr;
    uint8_t data_bus = 0xFF;
    const Z80State* clock = nullptr;  // whose counter the log notes
    bool stop_on_output = false;      // stop() turns true at an output
    bool stop_requested = false;

    uint8_t read(uint16_t address) { return memory[address]; }
    void write(uint16_t address, uint8_t value) {
        memory[address] = value;
        written[address / LINE_SIZE] = 1;
    }
    uint8_t in(uint16_t port) {
        uint8_t v = device ? device(port, ports.size()) : 0xFF;
        ports.push_back({false, port, v, clock ? clock->tstates : 0});
        return v;
    }
    void out(uint16_t port, uint8_t value) {
        ports.push_back({true, port, value, clock ? clock->tstates : 0});
        if (stop_on_output) stop_requested = true;
    }
    uint8_t acknowledge() { return data_bus; }
    bool stop() { return stop_requested; }
};
static_assert(Z80Bus<TestBus>);

// The one processor and bus the helpers below work on.
inline Z80State cpu;
inline TestBus bus;

// Cleared registers and memory, an empty log, no device.
inline void fresh() {
    cpu = Z80State{};
    bus = TestBus{};
    bus.clock = &cpu;
}

inline uint8_t mem_read(uint16_t address) { return bus.memory[address]; }
inline void mem_write(uint16_t address, uint8_t value) { bus.write(address, value); }
inline void poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) mem_write(address++, b);
}

inline uint8_t reg_A() { return hi(cpu.AF); }
inline uint8_t reg_F() { return lo(cpu.AF); }
inline void set_A(uint8_t v) { set_hi(cpu.AF, v); }
inline void set_F(uint8_t v) { set_lo(cpu.AF, v); }

// One instruction at PC.
inline void z80_step() { orvane::z80_step(cpu, bus); }
inline void step() { z80_step(); }

// Runs with a maskable interrupt requested every `period` T-states of a
// clock that starts now (taken after the instruction that reaches that
// time, when IFF1 allows) until the processor halts with interrupts off.
// Returns the address of that HALT, or -1 if there is none within `limit`
// T-states.
inline int run_with_interrupts(uint64_t period, uint64_t limit) {
    const uint64_t end = cpu.tstates + limit;
    uint64_t next = cpu.tstates + period;
    while (cpu.tstates < end) {
        orvane::z80_run(cpu, bus, next);
        if (cpu.halted && !(cpu.int_state & IFF1)) return static_cast<uint16_t>(cpu.PC - 1);
        while (next <= cpu.tstates) next += period;
        orvane::z80_interrupt(cpu, bus);
    }
    return -1;
}

// Places the bytes at `at`, points PC there and runs one instruction.
inline void run_at(uint16_t at, std::initializer_list<uint8_t> bytes) {
    poke(at, bytes);
    cpu.PC = at;
    z80_step();
}

// The same, run with no deadline, so a repeating block instruction does all
// its elements in one go: a HALT placed after the bytes ends the run, and is
// then taken back (PC on it, its 4 T-states uncounted), so the record is as
// the instruction left it.
inline void run_whole_at(uint16_t at, std::initializer_list<uint8_t> bytes) {
    poke(at, bytes);
    const auto halt_at = static_cast<uint16_t>(at + bytes.size());
    poke(halt_at, {0x76});
    cpu.PC = at;
    orvane::z80_run(cpu, bus);
    cpu.halted = 0;
    cpu.PC = static_cast<uint16_t>(cpu.PC - 1);
    cpu.tstates -= 4;
}

inline void clear_dirty() {
    for (uint8_t& w : bus.written) w = 0;
}

// Lines written since the last clear_dirty.
inline int dirty_lines() {
    int n = 0;
    for (uint8_t w : bus.written) n += w;
    return n;
}

inline bool same_registers(const Z80State& a, const Z80State& b) {
    for (uint16_t Z80State::*pair : register_pairs)
        if (a.*pair != b.*pair) return false;
    return a.int_state == b.int_state && a.I == b.I && a.halted == b.halted;
}

// The registers as one line, so a mismatch shows which one differs.
inline std::string describe(const Z80State& s) {
    char text[220];
    std::snprintf(text, sizeof text,
                  "AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X PC=%04X SP=%04X "
                  "AF'=%04X BC'=%04X DE'=%04X HL'=%04X int=%02X I=%02X halted=%u",
                  s.AF, s.BC, s.DE, s.HL, s.IX, s.IY, s.PC, s.SP, s.AF_alt, s.BC_alt, s.DE_alt, s.HL_alt,
                  s.int_state, s.I, s.halted);
    return text;
}

// Distinct values in every register, so a write to the wrong one shows.
inline void distinct_registers() {
    cpu.AF = 0xA1F0;
    cpu.BC = 0xB2C3;
    cpu.DE = 0xD4E5;
    cpu.HL = 0x9876;
    cpu.IX = 0x8A5A;
    cpu.IY = 0x9B6B;
    cpu.SP = 0xF000;
    cpu.AF_alt = 0x1111;
    cpu.BC_alt = 0x2222;
    cpu.DE_alt = 0x3333;
    cpu.HL_alt = 0x4444;
    cpu.int_state = IFF1 | IM2_BIT;
    cpu.I = 0x3C;
}

// The register field r of an opcode: B C D E H L (HL) A.
inline void set_operand(unsigned r, uint8_t v) {
    switch (r) {
        case 0: set_hi(cpu.BC, v); break;
        case 1: set_lo(cpu.BC, v); break;
        case 2: set_hi(cpu.DE, v); break;
        case 3: set_lo(cpu.DE, v); break;
        case 4: set_hi(cpu.HL, v); break;
        case 5: set_lo(cpu.HL, v); break;
        case 6: mem_write(cpu.HL, v); break;
        default: set_A(v); break;
    }
}

inline uint8_t operand(unsigned r) {
    switch (r) {
        case 0: return hi(cpu.BC);
        case 1: return lo(cpu.BC);
        case 2: return hi(cpu.DE);
        case 3: return lo(cpu.DE);
        case 4: return hi(cpu.HL);
        case 5: return lo(cpu.HL);
        case 6: return mem_read(cpu.HL);
        default: return reg_A();
    }
}

// Distinct values in the eight operands B C D E H L (HL) A, with HL at
// OPERAND_BYTE and F as given; operand_bytes reads them back.
constexpr uint16_t OPERAND_BYTE = 0x9060;
inline constexpr uint8_t operand_values[8] = {0x10, 0x20, 0x30, 0x40, 0x90, 0x60, 0x80, 0x70};
inline void distinct_operands(uint8_t f) {
    cpu.AF = static_cast<uint16_t>(operand_values[7] << 8 | f);
    cpu.BC = 0x1020;
    cpu.DE = 0x3040;
    cpu.HL = OPERAND_BYTE;
    mem_write(OPERAND_BYTE, operand_values[6]);
}

// The eight operands now; the memory one at OPERAND_BYTE wherever HL has
// gone since.
inline std::array<uint8_t, 8> operand_bytes() {
    return {hi(cpu.BC), lo(cpu.BC), hi(cpu.DE), lo(cpu.DE), hi(cpu.HL), lo(cpu.HL), mem_read(OPERAND_BYTE), reg_A()};
}

// The registers of `s` with register field r set to v.
inline Z80State with_register(Z80State s, unsigned r, uint8_t v) {
    Z80State saved = cpu;
    cpu = s;
    set_operand(r, v);
    s = cpu;
    cpu = saved;
    return s;
}

// The registers and the whole memory.
struct Snapshot {
    Z80State regs;
    std::vector<uint8_t> ram;

    static Snapshot take() { return {cpu, std::vector<uint8_t>(bus.memory, bus.memory + 65536)}; }
    void restore() const {
        cpu = regs;
        for (std::size_t i = 0; i < ram.size(); ++i) bus.memory[i] = ram[i];
    }
};

// The first address where two memory images differ, or -1.
inline int first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<int>(i);
    return -1;
}

}  // namespace orvane::cputest
