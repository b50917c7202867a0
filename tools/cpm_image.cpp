#include "cpm_image.h"

#include <cstdio>
#include <cstring>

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

}  // namespace

const char* load(const char* path, Image& image, uint8_t stop_after_lines) {
    std::FILE* program = std::fopen(path, "rb");
    if (!program) return "cannot open the program";
    std::memset(image.memory, 0, sizeof image.memory);
    // One byte more than fits shows a program that is too long.
    constexpr std::size_t room = BDOS_BASE - PROGRAM_BASE;
    std::size_t size = std::fread(image.memory + PROGRAM_BASE, 1, room + 1, program);
    bool failed = std::ferror(program) != 0;
    std::fclose(program);
    if (failed) return "cannot read the program";
    if (size == 0 || size > room) return "a program must hold 1 to 65024 bytes";

    std::memcpy(image.memory, warm_boot, sizeof warm_boot);
    // JP BDOS; the word at 6 is the top of memory.
    const uint8_t jump_to_bdos[] = {0xC3, BDOS_BASE & 0xFF, BDOS_BASE >> 8};
    std::memcpy(image.memory + BDOS_ENTRY, jump_to_bdos, sizeof jump_to_bdos);
    std::memset(image.memory + BDOS_BASE, 0, 65536 - BDOS_BASE);
    std::memcpy(image.memory + BDOS_BASE, bdos, sizeof bdos);
    image.memory[STOP_COUNT] = stop_after_lines;

    // As if called by the command processor: a RET from the program warm
    // boots.
    image.sp = BDOS_BASE - 2;
    image.memory[image.sp] = 0x00;
    image.memory[image.sp + 1] = 0x00;
    image.pc = PROGRAM_BASE;
    return nullptr;
}

}  // namespace orvane::cpm
