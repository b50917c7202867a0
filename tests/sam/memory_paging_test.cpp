#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "sam/memory.h"
#include "test_support.h"

namespace orvane {
namespace {

class Paging : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(alloc_pages(RAM_PAGES), 0);
        // Tag every page so a mapping can be read off its first byte.
        for (int i = 0; i < PAGE_COUNT; ++i) page_table[i]->data[0x1234] = static_cast<uint8_t>(i);
        reset_paging();
    }
    void TearDown() override { free_pages(); }

    // The page a section reads, and the page a write to it lands in.
    static int read_page(int section) { return page_of(read_section[section]); }
    static int write_page(int section) { return page_of(write_section[section]); }
    static int page_of(MemoryPage* p) {
        for (int i = 0; i < PAGE_COUNT; ++i)
            if (page_table[i] == p) return i;
        return -1;
    }
    static uint16_t addr(int section) { return static_cast<uint16_t>(section * 0x4000 + 0x1234); }
};

TEST_F(Paging, ResetMapsRom0ThenRamPagesOneToThree) {
    EXPECT_EQ(read_page(0), PAGE_ROM0);
    EXPECT_EQ(write_page(0), PAGE_SINK);
    EXPECT_EQ(read_page(1), 1);
    EXPECT_EQ(read_page(2), 2);
    EXPECT_EQ(read_page(3), 3);
    EXPECT_EQ(screen_mode, 0);

    // A write to ROM is discarded: the ROM byte reads back.
    mem_write(addr(0), 0xAA);
    EXPECT_EQ(mem_read(addr(0)), PAGE_ROM0);
    EXPECT_EQ(page_table[PAGE_SINK]->data[0x1234], 0xAA);
}

TEST_F(Paging, WriteMarksTheLineOfThePageThatReceivesIt) {
    mem_write(0x8000 + 5 * LINE_SIZE + 7, 1);
    EXPECT_EQ(page_table[2]->dirty[5], 1);
    EXPECT_EQ(page_table[2]->dirty[4], 0);
    EXPECT_EQ(page_table[2]->dirty[6], 0);
    mem_write(0x0000 + 3 * LINE_SIZE, 1);  // ROM section: lands in the sink
    EXPECT_EQ(page_table[PAGE_SINK]->dirty[3], 1);
    EXPECT_EQ(page_table[PAGE_ROM0]->dirty[3], 0);
}

struct LmprCase {
    uint8_t lmpr;
    uint8_t hmpr;
    int read[4];
    int write[4];
};

class LmprHmpr : public Paging, public ::testing::WithParamInterface<LmprCase> {};

TEST_P(LmprHmpr, MapsSections) {
    const LmprCase& c = GetParam();
    set_hmpr(c.hmpr);
    set_lmpr(c.lmpr);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(read_page(s), c.read[s]) << "section " << s;
        EXPECT_EQ(write_page(s), c.write[s]) << "section " << s;
        EXPECT_EQ(mem_read(addr(s)), c.read[s]) << "section " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LmprHmpr,
    ::testing::Values(
        // RAM in A with write protection: reads page 0, writes are discarded.
        LmprCase{0xA0, 2, {0, 1, 2, 3}, {PAGE_SINK, 1, 2, 3}},
        // Bit 7 without bit 5 is plain ROM 0.
        LmprCase{0x80, 2, {PAGE_ROM0, 1, 2, 3}, {PAGE_SINK, 1, 2, 3}},
        // Page 31 in A: B wraps to page 0.
        LmprCase{0x3F, 2, {31, 0, 2, 3}, {31, 0, 2, 3}},
        // HMPR 31: D wraps to page 0; bits 5 and 6 of HMPR are dropped.
        LmprCase{0x20, 0x7F, {0, 1, 31, 0}, {0, 1, 31, 0}},
        // Bit 7: external memory, none fitted, in C and D.
        LmprCase{0x20, 0x9F, {0, 1, PAGE_BLANK, PAGE_BLANK}, {0, 1, PAGE_SINK, PAGE_SINK}},
        // ROM 1 still wins in D over external memory.
        LmprCase{0x60, 0x82, {0, 1, PAGE_BLANK, PAGE_ROM1}, {0, 1, PAGE_SINK, PAGE_SINK}},
        // ROM 1 in D.
        LmprCase{0x40, 4, {PAGE_ROM0, 1, 4, PAGE_ROM1}, {PAGE_SINK, 1, 4, PAGE_SINK}}));

// A disk operating system looks for external memory by writing and reading
// back: with none fitted it must find 0xFF and leave the machine's own pages
// as they were.
TEST_F(Paging, ProbeOfExternalMemoryFindsNothingAndChangesNoPage) {
    set_lmpr(0x20);
    set_hmpr(0x82);
    for (uint16_t a : {uint16_t{0x8000}, uint16_t{0xC123}}) {
        mem_write(a, 0x55);
        EXPECT_EQ(mem_read(a), 0xFF) << a;
    }
    set_hmpr(0x02);
    EXPECT_EQ(page_table[2]->data[0], 0);
    EXPECT_EQ(page_table[3]->data[0x0123], 0);
    EXPECT_EQ(mem_read(0x9234), 2);
}

TEST_F(Paging, Rom1FollowsLmprBit6WithoutANewHmprWrite) {
    set_hmpr(6);
    set_lmpr(0x40);
    EXPECT_EQ(read_page(3), PAGE_ROM1);
    set_lmpr(0x00);
    EXPECT_EQ(read_page(3), 7);
    EXPECT_EQ(write_page(3), 7);
}

TEST_F(Paging, VmprChangesAndScreenPages) {
    set_vmpr(0x80);  // differs only in bit 7 from the reset's 0
    EXPECT_EQ(vmpr, 0);

    set_vmpr(0x65);  // mode 4, page 5: the even page below holds lines 0-127
    EXPECT_EQ(screen_mode, 3);
    EXPECT_EQ(screen_page, 4);
    EXPECT_EQ(screen_page_a, page_table[4]);
    EXPECT_EQ(screen_page_b, page_table[5]);

    set_vmpr(0x25);  // mode 2 keeps the odd page
    EXPECT_EQ(screen_mode, 1);
    EXPECT_EQ(screen_page, 5);
}

class QuickLoad : public Paging {
protected:
    // A file holding `size` bytes whose value is their index modulo 251, so a
    // byte out of place shows.
    std::FILE* file_of(long size) {
        std::FILE* f = std::tmpfile();
        std::vector<uint8_t> data(static_cast<size_t>(size));
        for (long i = 0; i < size; ++i) data[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 251);
        if (size) std::fwrite(data.data(), 1, data.size(), f);
        std::rewind(f);
        return f;
    }
};

TEST_F(QuickLoad, FileLongerThanTheRamWrapsToPageZero) {
    const long size = 31L * PAGE_SIZE + 1;
    std::FILE* f = file_of(size);
    page_table[0]->data[0] = 0xEE;
    page_table[0]->data[1] = 0xEE;
    EXPECT_EQ(load_into_pages(f, 1, 0, -1), 0);
    std::fclose(f);
    EXPECT_EQ(page_table[1]->data[0], 0);
    EXPECT_EQ(page_table[31]->data[PAGE_SIZE - 1], (size - 2) % 251);
    EXPECT_EQ(page_table[0]->data[0], (size - 1) % 251);
    EXPECT_EQ(page_table[0]->data[1], 0xEE);
    // Loading goes straight into the pages: no line is marked.
    EXPECT_EQ(page_table[5]->dirty[0], 0);
}

TEST_F(QuickLoad, OffsetBit14SelectsTheNextPageAndBit15IsIgnored) {
    std::FILE* f = file_of(3);
    EXPECT_EQ(load_into_pages(f, 1, 0xC010, -1), 0);
    std::fclose(f);
    EXPECT_EQ(page_table[2]->data[0x10], 0);
    EXPECT_EQ(page_table[2]->data[0x12], 2);
}

TEST_F(QuickLoad, EmptyFileOrNoLengthIsAReadError) {
    std::FILE* f = file_of(0);
    EXPECT_EQ(load_into_pages(f, 1, 0, -1), 7);
    EXPECT_EQ(load_into_pages(f, 1, 0, 0), 7);
    std::fclose(f);
}

TEST_F(QuickLoad, LengthBeyondTheEndKeepsWhatWasReadAndFails) {
    std::FILE* f = file_of(PAGE_SIZE + 10);
    EXPECT_EQ(load_into_pages(f, 4, 0, 3 * PAGE_SIZE), 7);
    std::fclose(f);
    EXPECT_EQ(page_table[5]->data[9], (PAGE_SIZE + 9) % 251);
}

TEST(Allocation, AllocatesEveryPageAndFreesThemAll) {
    ASSERT_EQ(alloc_pages(RAM_PAGES), 0);
    for (MemoryPage* p : page_table) EXPECT_NE(p, nullptr);
    free_pages();
    for (MemoryPage* p : page_table) EXPECT_EQ(p, nullptr);
}

TEST(Allocation, AbsentRamPageReadsBlankAndWritesToTheSink) {
    ASSERT_EQ(alloc_pages(4), 0);
    reset_paging();
    set_hmpr(10);
    EXPECT_EQ(read_section[2], page_table[PAGE_BLANK]);
    EXPECT_EQ(write_section[2], page_table[PAGE_SINK]);
    set_vmpr(0x6A);
    EXPECT_EQ(screen_page_a, page_table[PAGE_BLANK]);
    free_pages();
}

}  // namespace
}  // namespace orvane
