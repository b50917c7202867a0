// The machine's 36 memory pages, the three paging registers and the
// processor's byte access.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

// RAM pages 0-31, then the two ROMs, the page that absent memory reads and
// the page that takes the writes to ROM and to absent memory.
constexpr int RAM_PAGES = 32;
enum : int { PAGE_ROM0 = RAM_PAGES, PAGE_ROM1, PAGE_BLANK, PAGE_SINK, PAGE_COUNT };

extern MemoryPage* page_table[PAGE_COUNT];
extern MemoryPage* read_section[4];
extern MemoryPage* write_section[4];

// The same sections as addresses taken back by the section's start, so that
// the full 16-bit address indexes the page's data (and, shifted by 7, its
// line flags) with no subtraction. Set with the pointers above.
struct WriteBase {
    uintptr_t data;
    uintptr_t dirty;
};
extern uintptr_t read_base[4];
extern WriteBase write_base[4];

// Paging registers as last applied.
extern int32_t lmpr, hmpr, vmpr;
// HMPR bit 7: external memory in sections C and D. None is fitted, so they
// read 0xFF (PAGE_BLANK) and take no writes, ROM 1 still winning in D.
extern int32_t external_memory;

// Derived from VMPR: 0-3 for modes 1-4, the page it names, and the pages that
// hold display lines 0-127 and 128-191 (modes 1 and 2 use the first alone).
extern int32_t screen_mode;
extern int32_t screen_page;
extern MemoryPage* screen_page_a;
extern MemoryPage* screen_page_b;

inline uint8_t mem_read(uint16_t address) {
    return *reinterpret_cast<const uint8_t*>(read_base[address >> 14] + address);
}

inline void mem_write(uint16_t address, uint8_t value) {
    const WriteBase& base = write_base[address >> 14];
    *reinterpret_cast<uint8_t*>(base.data + address) = value;
    *reinterpret_cast<uint8_t*>(base.dirty + (address >> 7)) = 1;
}

// A word, low byte first. Within one section it is one load or store; only
// a word that starts at a section's last byte is taken in two.
inline bool word_in_section(uint16_t address) {
    return std::endian::native == std::endian::little && (address & 0x3FFF) != 0x3FFF;
}

inline uint16_t mem_read16(uint16_t address) {
    if (word_in_section(address)) {
        uint16_t v;
        std::memcpy(&v, reinterpret_cast<const void*>(read_base[address >> 14] + address), 2);
        return v;
    }
    return static_cast<uint16_t>(mem_read(address) | (mem_read(static_cast<uint16_t>(address + 1)) << 8));
}

inline void mem_write16(uint16_t address, uint16_t value) {
    if (word_in_section(address)) {
        const WriteBase& base = write_base[address >> 14];
        std::memcpy(reinterpret_cast<void*>(base.data + address), &value, 2);
        *reinterpret_cast<uint8_t*>(base.dirty + (address >> 7)) = 1;
        *reinterpret_cast<uint8_t*>(base.dirty + ((address + 1) >> 7)) = 1;
        return;
    }
    mem_write(address, static_cast<uint8_t>(value));
    mem_write(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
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
