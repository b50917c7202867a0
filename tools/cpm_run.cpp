// cpm-run FILE.com: runs a CP/M program on the processor core.
//
// The program's console output leaves through the printer ports, as a
// program on the machine would print; here they write to standard output.
// The run ends at the warm boot's HALT, reported as the machine reports a
// HALT with interrupts off.
#include <cstdio>

#include "cpm_bus.h"
#include "cpm_image.h"
#include "cpu/z80.h"

int main(int argc, char** argv) {
    using namespace orvane;
    if (argc != 2) {
        std::fprintf(stderr, "usage: cpm-run FILE.com\n");
        return 2;
    }
    static cpm::Image image;
    if (const char* fault = cpm::load(argv[1], image)) {
        std::fprintf(stderr, "cpm-run: %s: %s\n", argv[1], fault);
        return 1;
    }
    Z80State state{};
    state.PC = image.pc;
    state.SP = image.sp;
    cpm::Bus bus{image.memory, stdout};
    while (!state.halted) z80_run(state, bus);

    const uint16_t at = static_cast<uint16_t>(state.PC - 1);
    if (!(state.int_state & IFF1)) std::printf("CPU HALTed and stuck at PC=%04Xh\n", static_cast<unsigned>(at));
    std::fflush(stdout);
    if (at != cpm::WARM_BOOT_HALT || (state.int_state & IFF1)) {
        std::fprintf(stderr, "cpm-run: the program stopped at %04Xh, not at the warm boot\n", at);
        return 1;
    }
    return 0;
}
