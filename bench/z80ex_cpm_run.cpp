// z80ex-cpm-run FILE.com: cpm-run's twin on z80ex, a Z80 core written
// elsewhere: the same memory image and BDOS, the printer ports to standard
// output. For timing the whole exerciser on both, side by side.
#include <z80ex/z80ex.h>

#include <cstdio>

#include "cpm_image.h"

namespace {

using namespace orvane;

cpm::Image image;
uint8_t data_latch = 0;
uint8_t control_latch = 0;

Z80EX_BYTE read(Z80EX_CONTEXT*, Z80EX_WORD address, int, void*) { return image.memory[address]; }
void write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void*) { image.memory[address] = value; }
Z80EX_BYTE in(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
void out(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void*) {
    const uint8_t low = static_cast<uint8_t>(port);
    if (low == cpm::PORT_PRINT_DATA) {
        data_latch = value;
    } else if (low == cpm::PORT_PRINT_CONTROL) {
        if ((control_latch & 1) && !(value & 1)) std::fputc(data_latch, stdout);
        control_latch = value;
    }
}
Z80EX_BYTE int_vector(Z80EX_CONTEXT*, void*) { return 0xFF; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: z80ex-cpm-run FILE.com\n");
        return 2;
    }
    if (const char* fault = cpm::load(argv[1], image)) {
        std::fprintf(stderr, "z80ex-cpm-run: %s: %s\n", argv[1], fault);
        return 1;
    }
    Z80EX_CONTEXT* z = z80ex_create(read, nullptr, write, nullptr, in, nullptr, out, nullptr, int_vector, nullptr);
    z80ex_set_reg(z, regPC, image.pc);
    z80ex_set_reg(z, regSP, image.sp);
    while (!z80ex_doing_halt(z)) z80ex_step(z);
    std::fflush(stdout);
    const bool at_warm_boot = z80ex_get_reg(z, regPC) == cpm::WARM_BOOT_HALT;
    z80ex_destroy(z);
    return at_warm_boot ? 0 : 1;
}
