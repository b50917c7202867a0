#include "cpm_machine.h"

#include <cstdio>
#include <cstring>

#include "cpu/z80.h"
#include "host/printer.h"
#include "sam/memory.h"

namespace orvane::cpm {

namespace {

constexpr uint16_t BDOS_ENTRY = 0x0005;
constexpr uint16_t STOP_COUNT = BDOS_BASE + 0x40;  // line feeds left to print; 0: no limit

// Warm boot: the program ends with a jump to 0.
constexpr uint8_t warm_boot[] = {
    0xF3,  // 0000 DI
    0x76,  // 0001 HALT      with interrupts off: the run ends here
};

// CALL 5: C = 2 prints the character in E, C = 9 the string at DE up to '$'.
// Other functions return at once. A, F and DE are not preserved.
constexpr uint8_t bdos[] = {
    0x79,              // FE00      LD A,C
    0xFE, 0x02,        // FE01      CP 2
    0x28, 0x0D,        // FE03      JR Z,fn2 (FE12)
    0xFE, 0x09,        // FE05      CP 9
    0xC0,              // FE07      RET NZ
    0x1A,              // FE08 fn9: LD A,(DE)
    0xFE, 0x24,        // FE09      CP '$'
    0xC8,              // FE0B      RET Z
    0xCD, 0x13, 0xFE,  // FE0C      CALL putc (FE13)
    0x13,              // FE0F      INC DE
    0x18, 0xF6,        // FE10      JR fn9 (FE08)
    0x7B,              // FE12 fn2: LD A,E
    0xD3, 0xE8,        // FE13 putc: OUT (232),A   printer data
    0xFE, 0x0A,        // FE15      CP 10         a line feed? (Z survives the strobe)
    0x3E, 0x01,        // FE17      LD A,1
    0xD3, 0xE9,        // FE19      OUT (233),A   strobe high...
    0x3E, 0x00,        // FE1B      LD A,0
    0xD3, 0xE9,        // FE1D      OUT (233),A   ...and low: the byte is printed
    0xC0,              // FE1F      RET NZ
    0x3A, 0x40, 0xFE,  // FE20      LD A,(stop)
    0xB7,              // FE23      OR A
    0xC8,              // FE24      RET Z         no limit
    0x3D,              // FE25      DEC A
    0x32, 0x40, 0xFE,  // FE26      LD (stop),A
    0xC0,              // FE29      RET NZ
    0xC3, 0x00, 0x00,  // FE2A      JP 0          the last line wanted
};
static_assert(sizeof bdos <= STOP_COUNT - BDOS_BASE);

void put(uint16_t address, const uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) mem_write(static_cast<uint16_t>(address + i), bytes[i]);
}

long file_size(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(f);
    if (std::fseek(f, 0, SEEK_SET) != 0) return -1;
    return size;
}

}  // namespace

const char* load(const char* path, uint8_t stop_after_lines) {
    std::FILE* program = std::fopen(path, "rb");
    if (!program) return "cannot open the program";
    long size = file_size(program);
    if (size <= 0 || size > BDOS_BASE - PROGRAM_BASE) {
        std::fclose(program);
        return "a program must hold 1 to 65024 bytes";
    }
    if (alloc_pages(RAM_PAGES) != 0) {
        std::fclose(program);
        return "not enough memory";
    }
    reset_registers();
    reset_paging();
    set_lmpr(0x20);  // RAM page 0 in section A, page 1 in B
    set_hmpr(0x02);  // pages 2 and 3 in C and D
    // The BDOS prints through the printer port: the host's printer is on it.
    printer_service = biosprint;
    biosprint(PRINTER_INIT, 0, 0);
    for (int page = 0; page < 4; ++page) std::memset(page_table[page]->data, 0, PAGE_SIZE);

    // Section A holds page 0, so address 0x0100 is page 0, offset 0x0100.
    int loaded = load_into_pages(program, 0, PROGRAM_BASE, static_cast<int32_t>(size));
    std::fclose(program);
    if (loaded != 0) return "cannot read the program";

    put(0x0000, warm_boot, sizeof warm_boot);
    const uint8_t jump_to_bdos[] = {0xC3, BDOS_BASE & 0xFF, BDOS_BASE >> 8};
    put(BDOS_ENTRY, jump_to_bdos, sizeof jump_to_bdos);  // the word at 6 is the top of memory
    put(BDOS_BASE, bdos, sizeof bdos);
    mem_write(STOP_COUNT, stop_after_lines);

    // As if called by the command processor: a RET from the program warm boots.
    cpu.SP = BDOS_BASE;
    push_word(0x0000);
    cpu.PC = PROGRAM_BASE;
    return nullptr;
}

}  // namespace orvane::cpm
