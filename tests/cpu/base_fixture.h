// A processor on a fresh machine with RAM in all four sections, plus the
// helpers the instruction tests share: stepping code at an address, whole
// machine snapshots, and a run of z80_run against a busy timer thread.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "cpu/z80.h"
#include "sam/frame.h"
#include "sam/memory.h"
#include "test_support.h"

namespace orvane::test {

class CpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_machine();
        frame_event.store(EVENT_NONE);
        cpu.SP = 0xC000;
    }
    void TearDown() override {
        frame_event.store(EVENT_NONE);
        release_machine();
    }

    // Puts code at the address and runs one step from there.
    static void step_at(uint16_t address, std::initializer_list<uint8_t> code) {
        poke(address, code);
        cpu.PC = address;
        z80_step();
    }
    static uint8_t peek(uint16_t address) { return mem_read(address); }
};

// The registers as one line, so a mismatch shows which one differs.
inline std::string describe(const Z80State& s) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X PC=%04X SP=%04X "
                  "AF'=%04X BC'=%04X DE'=%04X HL'=%04X int=%02X I=%02X",
                  s.AF, s.BC, s.DE, s.HL, s.IX, s.IY, s.PC, s.SP, s.AF_alt, s.BC_alt, s.DE_alt, s.HL_alt,
                  s.int_state, s.I);
    return text;
}

// The registers and the 64 KB that the four RAM pages make up.
struct Snapshot {
    Z80State regs;
    std::vector<uint8_t> ram;

    static Snapshot take() {
        Snapshot s{cpu, std::vector<uint8_t>(4 * PAGE_SIZE)};
        for (int i = 0; i < 4; ++i) std::memcpy(&s.ram[i * PAGE_SIZE], page_table[i]->data, PAGE_SIZE);
        return s;
    }
    void restore() const {
        cpu = regs;
        for (int i = 0; i < 4; ++i) std::memcpy(page_table[i]->data, &ram[i * PAGE_SIZE], PAGE_SIZE);
    }
};

// The first address where two memory images differ, or -1.
inline int first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<int>(i);
    return -1;
}

// Runs z80_run while a second thread plays a timer that ticks as fast as it
// can: it posts a frame event whenever none is pending (so it never replaces
// a quit), and after a generous deadline keeps posting quit so a broken
// program cannot hang the test. Returns what the run printed.
inline std::string run_with_ticker() {
    std::atomic<bool> stop{false};
    std::thread ticker([&stop] {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stop.load()) {
            if (std::chrono::steady_clock::now() > deadline) {
                post_event(EVENT_QUIT);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            uint8_t none = EVENT_NONE;
            if (frame_event.compare_exchange_strong(none, EVENT_FRAME)) frame_event.notify_all();
            std::this_thread::yield();
        }
    });
    testing::internal::CaptureStdout();
    z80_run();
    std::string out = testing::internal::GetCapturedStdout();
    stop.store(true);
    ticker.join();
    return out;
}

}  // namespace orvane::test
