/*
 * Holds the memory pages and decides which of them each 16K section of the address space reads and
 * writes. alloc_pages has to run before load_roms, which writes into the pages, and the paging
 * must be set afresh after it, because the sections keep page addresses. Writes to ROM or absent
 * memory go to a sink page and reads of absent memory come from a blank one, so an access needs no
 * test.
 */
#include "sam/memory.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace orvane {

MemoryPage* page_table[PAGE_COUNT];
MemoryPage* read_section[4];
MemoryPage* write_section[4];
uintptr_t read_base[4];
WriteBase write_base[4];

int32_t lmpr, hmpr, vmpr;
int32_t external_memory;
int32_t screen_mode;
int32_t screen_page;
MemoryPage* screen_page_a;
MemoryPage* screen_page_b;

namespace {

// Taken from the page's address without touching it: the pages may not be
// allocated yet.
void map(int section, MemoryPage* read, MemoryPage* write) {
    const uintptr_t start = static_cast<uintptr_t>(section) * PAGE_SIZE;
    const uintptr_t w = reinterpret_cast<uintptr_t>(write);
    read_section[section] = read;
    write_section[section] = write;
    // Section 2 starts at 0x8000, so address 0x8005 plus this base lands on data[5]. For the line
    // flags, 0x8085 >> 7 is 257, less 256 for the section's start: flag 1.
    read_base[section] = reinterpret_cast<uintptr_t>(read) + offsetof(MemoryPage, data) - start;
    write_base[section] = {w + offsetof(MemoryPage, data) - start, w + offsetof(MemoryPage, dirty) - start / LINE_SIZE};
}

void map_ram(int section, int page) {
    if (MemoryPage* p = page_table[page]) map(section, p, p);
    else map(section, page_table[PAGE_BLANK], page_table[PAGE_SINK]);
}

void map_rom(int section, int rom) { map(section, page_table[rom], page_table[PAGE_SINK]); }

void map_nothing(int section) { map(section, page_table[PAGE_BLANK], page_table[PAGE_SINK]); }

void map_upper_sections() {
    // The reset stores 0xFF in every register so each first write counts as
    // a change; the mask keeps that marker from naming a page.
    if (external_memory)
        map_nothing(2);
    else
        map_ram(2, hmpr & 0x1F);
    if (lmpr & 0x40)
        map_rom(3, PAGE_ROM1);
    else if (external_memory)
        map_nothing(3);
    else
        map_ram(3, (hmpr + 1) & 0x1F);
}

}  // namespace

void set_lmpr(uint8_t v) {
    // Compared before lmpr is overwritten. The upper sections depend on lmpr through this bit
    // alone, so other changes need not remap them.
    bool rom1_changed = ((v ^ lmpr) & 0x40) != 0;
    lmpr = v;
    if (rom1_changed) map_upper_sections();
    if (!(v & 0x20)) {
        map_rom(0, PAGE_ROM0);
    } else {
        int page = v & 0x1F;
        map_ram(0, page);
        // Write protection: reads keep the page while writes go to the sink. An absent page
        // already has its writes there.
        if (page_table[page] && (v & 0x80)) map(0, read_section[0], page_table[PAGE_SINK]);
    }
    map_ram(1, (v + 1) & 0x1F);
}

void set_hmpr(uint8_t v) {
    hmpr = v & 0x1F;
    external_memory = (v & 0x80) ? 1 : 0;
    map_upper_sections();
}

void set_vmpr(uint8_t value) {
    // With bit 7 dropped, no value can equal the 0xFF left by reset_paging, so the first write
    // after a reset is not skipped.
    int32_t v = value & 0x7F;
    if (v == vmpr) return;
    vmpr = v;
    screen_mode = v >> 5;
    // Modes 2 and 3 start on an even page: 0x65 gives mode 3 with pages 4 and 5.
    screen_page = (screen_mode >= 2) ? (v & 0x1E) : (v & 0x1F);
    if (page_table[screen_page]) {
        screen_page_a = page_table[screen_page];
        screen_page_b = page_table[screen_page + 1];
    } else {
        screen_page_a = screen_page_b = page_table[PAGE_BLANK];
    }
}

void reset_paging() {
    lmpr = hmpr = vmpr = 0xFF;
    set_lmpr(0);
    // Maps sections 2 and 3 to pages 2 and 3, replacing what set_lmpr mapped from the 0xFF marker.
    set_hmpr(2);
    set_vmpr(0);
}

void free_pages() {
    for (MemoryPage*& p : page_table) {
        std::free(p);
        p = nullptr;
    }
}

int alloc_pages(int ram_pages) {
    free_pages();
    for (int i = 0; i < PAGE_COUNT; ++i) {
        // RAM beyond the fitted amount stays null, which map_ram takes as absent.
        if (i < RAM_PAGES && i >= ram_pages) continue;
        // Zeroed, so a fresh machine has a defined picture and clean lines.
        page_table[i] = static_cast<MemoryPage*>(std::calloc(1, sizeof(MemoryPage)));
        // Pages allocated so far stay in the table until the next free_pages.
        if (!page_table[i]) return 1;
        // What a data bus with nothing on it reads: absent RAM and the
        // external memory that is not fitted.
        if (i == PAGE_BLANK) std::memset(page_table[i]->data, 0xFF, PAGE_SIZE);
    }
    return 0;
}

namespace {

int load_rom(const std::string& path, int page) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 7;
    size_t got = std::fread(page_table[page]->data, 1, PAGE_SIZE, f);
    std::fclose(f);
    return got < static_cast<size_t>(PAGE_SIZE) ? 7 : 0;
}

}  // namespace

int load_roms(const char* directory) {
    std::string dir(directory);
    if (load_rom(dir + "/sam_rom0.rom", PAGE_ROM0)) return 7;
    if (load_rom(dir + "/sam_rom1.rom", PAGE_ROM1)) return 7;
    return 0;
}

int load_into_pages(std::FILE* file, int first_page, uint16_t offset, int32_t length) {
    // -1 asks for the rest of the file; the position is put back so reading starts where the
    // caller left it.
    if (length == -1) {
        long here = std::ftell(file);
        if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return 7;
        long end = std::ftell(file);
        if (end < 0 || std::fseek(file, here, SEEK_SET) != 0) return 7;
        long rest = end - here;
        length = rest > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rest);
    }
    if (length <= 0) return 7;
    // Bit 14 of the offset moves on one page: 0x4010 starts at byte 0x10 of the page after
    // first_page, and page 31 is followed by 0.
    int page = (first_page + ((offset & 0x4000) ? 1 : 0)) & 0x1F;
    unsigned off = offset & 0x3FFF;
    while (length != 0) {
        int32_t chunk = length;
        if (chunk > PAGE_SIZE - static_cast<int32_t>(off)) chunk = PAGE_SIZE - static_cast<int32_t>(off);
        MemoryPage* p = page_table[page];
        if (!p) return 7;
        if (std::fread(p->data + off, 1, static_cast<size_t>(chunk), file) == 0) return 7;
        off = 0;
        page = (page + 1) & 0x1F;
        length -= chunk;
    }
    return 0;
}

}  // namespace orvane
