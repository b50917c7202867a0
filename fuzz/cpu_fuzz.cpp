// The processor on arbitrary code from arbitrary states. Whatever the bytes,
// a run must stay inside the pages (AddressSanitizer guards every page
// block), leave the ROMs and the blank page as they were loaded, and keep
// every section pointer on a page of the table. Where the paging gives four
// distinct RAM pages, the same start on the flat test bus must give the same
// registers, T-states and memory as the machine's bus, up to the first port
// access (after which the two buses' devices differ).
//
// Input: a header of register values, the three paging registers and a
// step count, then the bytes that fill the whole 64 KB address space from
// PC on (repeated as often as needed), so every jump lands on fuzzed code.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "sam/settings.h"
#include "cpu_bus.h"
#include "fuzz_check.h"
#include "sam/memory.h"
#include "sam/processor.h"

using namespace orvane;

namespace {

constexpr size_t HEADER = 30;
constexpr unsigned MAX_STEPS = 2048;
// The header's register pairs end where its interrupt state byte is.
static_assert(2 * std::size(cputest::register_pairs) == 24);

uint8_t space[2 * 65536];
uint8_t rom0_copy[PAGE_SIZE], rom1_copy[PAGE_SIZE], blank_copy[PAGE_SIZE];

uint16_t word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Four sections that read and write four different RAM pages: a flat 64 KB.
bool flat_ram() {
    for (int s = 0; s < 4; ++s) {
        if (read_section[s] != write_section[s]) return false;
        bool ram = false;
        for (int p = 0; p < RAM_PAGES; ++p) ram |= read_section[s] == page_table[p];
        if (!ram) return false;
        for (int t = 0; t < s; ++t)
            if (read_section[t] == read_section[s]) return false;
    }
    return true;
}

bool on_a_page(const MemoryPage* p) {
    for (const MemoryPage* q : page_table)
        if (p == q) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Printed bytes go nowhere and the HALT message is not wanted among the
    // fuzzer's own output (which is on stderr).
    settings.printer = "/dev/null";
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    if (alloc_pages(RAM_PAGES) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < HEADER + 1) return 0;
    const uint8_t* h = data;
    const uint8_t* code = data + HEADER;
    const size_t code_size = size - HEADER;

    // The twelve pairs, low byte first, then the interrupt state and I.
    for (size_t i = 0; i < std::size(cputest::register_pairs); ++i) cpu.*cputest::register_pairs[i] = word(h + 2 * i);
    cpu.int_state = h[24];
    cpu.I = h[25];
    const unsigned steps = 1 + (word(h + 26) % MAX_STEPS);

    // The code repeated over the address space from PC on: address a holds
    // code[((a - PC) & 0xFFFF) % size]. Twice 64 KB, so that a section's
    // bytes are one contiguous run of it wherever PC is.
    for (size_t i = 0; i < 65536; i += code_size) std::memcpy(space + i, code, std::min(code_size, 65536 - i));
    std::memcpy(space + 65536, space, 65536);

    // Every page gets fuzzed bytes, so whatever the program pages in later is
    // fuzzed code too; the ROMs get them as well.
    for (int p = 0; p < PAGE_COUNT; ++p) {
        if (p == PAGE_BLANK) continue;
        std::memcpy(page_table[p]->data, space + (static_cast<size_t>(p) * 977) % 65536, PAGE_SIZE);
        std::memset(page_table[p]->dirty, 0, LINES_PER_PAGE);
    }
    std::memset(page_table[PAGE_BLANK]->data, 0xFF, PAGE_SIZE);
    reset_paging();
    set_lmpr(h[28]);
    set_hmpr(h[29]);
    set_vmpr(h[27]);
    // What the processor sees from PC on is the code in order (a section
    // that writes to the sink still reads its own page).
    for (int s = 0; s < 4; ++s)
        std::memcpy(read_section[s]->data, space + ((s * PAGE_SIZE - cpu.PC) & 0xFFFF), PAGE_SIZE);
    std::memcpy(rom0_copy, page_table[PAGE_ROM0]->data, PAGE_SIZE);
    std::memcpy(rom1_copy, page_table[PAGE_ROM1]->data, PAGE_SIZE);
    std::memcpy(blank_copy, page_table[PAGE_BLANK]->data, PAGE_SIZE);

    bool compare = flat_ram();
    if (compare) {
        cputest::fresh();
        for (int a = 0; a < 65536; ++a) cputest::bus.memory[a] = mem_read(static_cast<uint16_t>(a));
        cputest::cpu = cpu;
    }

    // A HALT with interrupts on is ended by an interrupt, as the next tick
    // would end it; with interrupts off it ends the run, as on the machine.
    for (unsigned n = 0; n < steps; ++n) {
        const uint64_t before = cpu.tstates;
        processor_step();
        check(cpu.tstates - before >= 4, "a step took fewer than 4 T-states");
        if (compare) {
            z80_step(cputest::cpu, cputest::bus);
            if (!cputest::bus.ports.empty()) {
                compare = false;
            } else {
                check(cputest::same_registers(cpu, cputest::cpu) && cpu.tstates == cputest::cpu.tstates,
                      "the flat bus and the machine's bus disagree on the registers");
            }
        }
        if (cpu.halted) {
            const bool taken = processor_interrupt();
            if (compare) z80_interrupt(cputest::cpu, cputest::bus);
            if (!taken) break;
        }
    }
    if (compare)
        for (int a = 0; a < 65536; ++a)
            check(mem_read(static_cast<uint16_t>(a)) == cputest::bus.memory[a],
                  "the flat bus and the machine's bus disagree on memory");

    for (int s = 0; s < 4; ++s) {
        check(on_a_page(read_section[s]), "read section off the page table");
        check(on_a_page(write_section[s]), "write section off the page table");
        check(write_section[s] != page_table[PAGE_ROM0] && write_section[s] != page_table[PAGE_ROM1] &&
                  write_section[s] != page_table[PAGE_BLANK],
              "a section writes to a ROM or to the blank page");
    }
    check(on_a_page(screen_page_a) && on_a_page(screen_page_b), "screen page off the page table");
    check(std::memcmp(rom0_copy, page_table[PAGE_ROM0]->data, PAGE_SIZE) == 0, "ROM 0 was written");
    check(std::memcmp(rom1_copy, page_table[PAGE_ROM1]->data, PAGE_SIZE) == 0, "ROM 1 was written");
    check(std::memcmp(blank_copy, page_table[PAGE_BLANK]->data, PAGE_SIZE) == 0, "the blank page was written");
    for (int p = PAGE_ROM0; p <= PAGE_BLANK; ++p)
        for (int k = 0; k < LINES_PER_PAGE; ++k) check(page_table[p]->dirty[k] == 0, "a line of a ROM or blank marked");
    return 0;
}
