// The processor on the machine's bus: words in one load within a section
// and byte by byte across sections, the screen's line flags for both bytes,
// ROM and unallocated pages behind a word, and the ports the processor
// reaches through it.
#include <gtest/gtest.h>

#include <cstring>

#include "cpu/z80.h"
#include "sam/keyboard.h"
#include "sam/machine_bus.h"
#include "sam/memory.h"
#include "sam/processor.h"
#include "test_support.h"
#include "video/palette.h"

namespace orvane {
namespace {

class MachineBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::fresh_machine();  // RAM pages 0-3 in sections A-D
        for (int p = 0; p < 4; ++p) std::memset(page_table[p]->dirty, 0, LINES_PER_PAGE);
        for (auto& row : key_matrix) row = 0xFF;
    }
    void TearDown() override {
        for (auto& row : key_matrix) row = 0xFF;
        test::release_machine();
    }
    static int dirty_lines() {
        int n = 0;
        for (int p = 0; p < PAGE_COUNT; ++p)
            if (page_table[p])
                for (uint8_t d : page_table[p]->dirty) n += d;
        return n;
    }
    MachineBus bus;
};

// Every place a word can start relative to a section's and a line's edges.
TEST_F(MachineBusTest, WordsGoLowByteFirstWhereverTheyStart) {
    struct Case {
        uint16_t address;
        int lines;  // line flags the write sets
    } cases[] = {{0x4000, 1}, {0x407E, 1}, {0x407F, 2}, {0x7FFE, 1}, {0x7FFF, 2}, {0xFFFF, 2}, {0x3FFF, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        for (int p = 0; p < 4; ++p) std::memset(page_table[p]->dirty, 0, LINES_PER_PAGE);
        bus.write16(c.address, 0xBEEF);
        EXPECT_EQ(mem_read(c.address), 0xEF);
        EXPECT_EQ(mem_read(static_cast<uint16_t>(c.address + 1)), 0xBE);
        EXPECT_EQ(bus.read16(c.address), 0xBEEF);
        EXPECT_EQ(dirty_lines(), c.lines);
    }
}

// Across the edge of two sections holding pages far apart, each byte goes to
// its own section's page.
TEST_F(MachineBusTest, WordAcrossSectionsSplitsBetweenTheirPages) {
    set_hmpr(9);  // pages 9 and 10 in sections C and D
    bus.write16(0x7FFF, 0x1234);
    EXPECT_EQ(page_table[1]->data[0x3FFF], 0x34);
    EXPECT_EQ(page_table[9]->data[0x0000], 0x12);
    EXPECT_EQ(bus.read16(0x7FFF), 0x1234);
}

// ROM 0 in section A: a word on it changes nothing; one across its end
// lands only its high byte, in section B's RAM.
TEST_F(MachineBusTest, WordsOnRomGoNowhere) {
    set_lmpr(0x00);
    page_table[PAGE_ROM0]->data[0x1000] = 0x11;
    page_table[PAGE_ROM0]->data[0x1001] = 0x22;
    bus.write16(0x1000, 0xABCD);
    EXPECT_EQ(bus.read16(0x1000), 0x2211);
    page_table[1]->data[0] = 0x00;
    bus.write16(0x3FFF, 0xABCD);
    EXPECT_EQ(page_table[1]->data[0], 0xAB);
    EXPECT_NE(page_table[PAGE_ROM0]->data[0x3FFF], 0xCD);
}

// IN A,(n) puts A on the high byte: the keyboard rows show it.
TEST_F(MachineBusTest, InputTakesAAsTheHighByte) {
    key_matrix[7] = 0xFE;  // a key held in row 7 only
    test::poke(0x8000, {0xDB, 0xFE, 0xDB, 0xFE});
    cpu.PC = 0x8000;
    cpu.AF = 0x7FA5;
    processor_step();
    EXPECT_EQ(hi(cpu.AF), 0x1E);
    cpu.AF = 0xFE00;  // row 0 selected: nothing held there
    processor_step();
    EXPECT_EQ(hi(cpu.AF), 0x1F);
}

// The CLUT port takes its entry number from the high byte, which OUT (n),A
// sets to 0: A = 35h changes entry 0, not entry 5.
TEST_F(MachineBusTest, OutputReachesTheClutWithHighByteZero) {
    const uint8_t colour = 0x35;
    clut[0] = clut[5] = 0;
    test::poke(0x8000, {0xD3, 0xF8});
    cpu.PC = 0x8000;
    cpu.AF = static_cast<uint16_t>(colour << 8);
    processor_step();
    EXPECT_EQ(clut[0], colour);
    EXPECT_EQ(clut[5], 0);
}

// A paging write by one OTIR element already applies to the next element's
// read; each element is a step of its own, PC back on the OTIR between.
TEST_F(MachineBusTest, RepeatingOutputSeesItsOwnPagingWrites) {
    // Section B holds page 1; its second byte differs from page 3's.
    page_table[1]->data[0] = 0x22;  // LMPR: section A page 2, B page 3
    page_table[1]->data[1] = 0x2A;
    page_table[3]->data[1] = 0x24;
    test::poke(0x8000, {0xED, 0xB3});  // in section C, which LMPR does not move
    cpu.PC = 0x8000;
    cpu.BC = static_cast<uint16_t>(2 << 8 | 250);
    cpu.HL = 0x4000;
    processor_step();
    EXPECT_EQ(lmpr, 0x22);
    EXPECT_EQ(cpu.PC, 0x8000);
    processor_step();
    EXPECT_EQ(lmpr, 0x24);
    EXPECT_EQ(cpu.PC, 0x8002);
    EXPECT_EQ(cpu.HL, 0x4002);
    EXPECT_EQ(hi(cpu.BC), 0);
}

}  // namespace
}  // namespace orvane
