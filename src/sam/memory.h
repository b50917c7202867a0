// The machine's 36 memory pages, the three paging registers and the
// processor's byte access.
#pragma once

#include <cstdint>
#include <cstdio>

namespace orvane {

constexpr int PAGE_SIZE = 16384;
constexpr int LINE_SIZE = 128;
constexpr int LINES_PER_PAGE = PAGE_SIZE / LINE_SIZE;

// The line flags sit right after the data, so marking a line is one store.
struct MemoryPage {
    uint8_t data[PAGE_SIZE];
    uint8_t dirty[LINES_PER_PAGE];
};
static_assert(sizeof(MemoryPage) == 16512);

constexpr int RAM_PAGES = 32;
constexpr int PAGE_ROM0 = 32;
constexpr int PAGE_ROM1 = 33;
constexpr int PAGE_BLANK = 34;
constexpr int PAGE_SINK = 35;
constexpr int PAGE_COUNT = 36;

extern MemoryPage* page_table[PAGE_COUNT];
extern MemoryPage* read_section[4];
extern MemoryPage* write_section[4];

// Paging registers as last applied.
extern int32_t lmpr, hmpr, vmpr;
// HMPR bit 7: external memory in sections C and D. None is fitted, so they
// read 0xFF (PAGE_BLANK) and take no writes, ROM 1 still winning in D.
extern int32_t external_memory;

// Derived from VMPR: 0-3 for modes 1-4, the page it names, and the pages that
// hold display lines 0-127 and 128-191. The screen refresh clears redraw_all.
extern int32_t screen_mode;
extern int32_t screen_page;
extern MemoryPage* screen_page_a;
extern MemoryPage* screen_page_b;
extern int32_t redraw_all;

inline uint8_t mem_read(uint16_t address) { return read_section[address >> 14]->data[address & 0x3FFF]; }

inline void mem_write(uint16_t address, uint8_t value) {
    MemoryPage* page = write_section[address >> 14];
    unsigned offset = address & 0x3FFF;
    page->data[offset] = value;
    page->dirty[offset >> 7] = 1;
}

void set_lmpr(uint8_t value);
void set_hmpr(uint8_t value);
void set_vmpr(uint8_t value);
void reset_paging();

int alloc_pages(int ram_pages);
void free_pages();
int load_roms(const char* directory);
int load_into_pages(std::FILE* file, int first_page, uint16_t offset, int32_t length);

}  // namespace orvane
