// cpm-run FILE.com: runs a CP/M program on the machine's own processor,
// memory and ports.
//
// RAM pages 0-3 are paged into all four sections, the program is loaded at
// 0x0100 and started there. The BDOS entry at 5 is served by a few Z80
// instructions that hand each character to the printer ports, so the
// program's console output leaves the machine like any printed byte; the
// printer is pointed at our standard output. The warm boot at 0 is DI; HALT,
// which ends the run with the processor's own HALT message.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpu/z80.h"
#include "host/printer.h"
#include "sam/frame.h"
#include "sam/memory.h"

namespace {

using namespace orvane;

constexpr uint16_t BDOS_ENTRY = 0x0005;
constexpr uint16_t BDOS_BASE = 0xFE00;  // also the top of the program's memory
constexpr uint16_t PROGRAM_BASE = 0x0100;
constexpr uint16_t WARM_BOOT_HALT = 0x0001;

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
    0x3E, 0x01,        // FE15      LD A,1
    0xD3, 0xE9,        // FE17      OUT (233),A   strobe high...
    0xAF,              // FE19      XOR A
    0xD3, 0xE9,        // FE1A      OUT (233),A   ...and low: the byte is printed
    0xC9,              // FE1C      RET
};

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

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cpm-run FILE.com\n");
        return 2;
    }
    std::FILE* program = std::fopen(argv[1], "rb");
    if (!program) {
        std::fprintf(stderr, "cpm-run: cannot open %s\n", argv[1]);
        return 1;
    }
    long size = file_size(program);
    if (size <= 0 || size > BDOS_BASE - PROGRAM_BASE) {
        std::fprintf(stderr, "cpm-run: %s: a program must hold 1 to %d bytes\n", argv[1], BDOS_BASE - PROGRAM_BASE);
        std::fclose(program);
        return 1;
    }

    setenv("ORVANE_PRINTER", "/dev/stdout", 1);
    if (alloc_pages(RAM_PAGES) != 0) {
        std::fprintf(stderr, "cpm-run: not enough memory\n");
        std::fclose(program);
        return 1;
    }
    reset_registers();
    reset_paging();
    set_lmpr(0x20);  // RAM page 0 in section A, page 1 in B
    set_hmpr(0x02);  // pages 2 and 3 in C and D
    biosprint(PRINTER_INIT, 0, 0);
    for (int page = 0; page < 4; ++page) std::memset(page_table[page]->data, 0, PAGE_SIZE);

    // Section A holds page 0, so address 0x0100 is page 0, offset 0x0100.
    if (load_into_pages(program, 0, PROGRAM_BASE, static_cast<int32_t>(size)) != 0) {
        std::fprintf(stderr, "cpm-run: cannot read %s\n", argv[1]);
        std::fclose(program);
        free_pages();
        return 1;
    }
    std::fclose(program);

    put(0x0000, warm_boot, sizeof warm_boot);
    const uint8_t jump_to_bdos[] = {0xC3, static_cast<uint8_t>(BDOS_BASE & 0xFF), static_cast<uint8_t>(BDOS_BASE >> 8)};
    put(BDOS_ENTRY, jump_to_bdos, sizeof jump_to_bdos);  // the word at 6 is the top of memory
    put(BDOS_BASE, bdos, sizeof bdos);

    // As if called by the command processor: a RET from the program warm boots.
    cpu.SP = BDOS_BASE;
    push_word(0x0000);
    cpu.PC = PROGRAM_BASE;

    z80_run();
    std::fflush(stdout);

    int status = 0;
    if (cpu.PC != WARM_BOOT_HALT) {
        std::fprintf(stderr, "cpm-run: the program stopped at %04Xh, not at the warm boot\n", cpu.PC);
        status = 1;
    }
    free_pages();
    return status;
}
