// cpm-run FILE.com: runs a CP/M program on the machine's own processor,
// memory and ports.
//
// The program's console output leaves the machine through the printer ports
// like any printed byte; the printer is pointed at our standard output. The
// run ends at the warm boot, with the processor's own HALT message.
#include <cstdio>
#include <cstdlib>

#include "cpm_machine.h"
#include "cpu/z80.h"
#include "sam/frame.h"
#include "sam/memory.h"

int main(int argc, char** argv) {
    using namespace orvane;
    if (argc != 2) {
        std::fprintf(stderr, "usage: cpm-run FILE.com\n");
        return 2;
    }
    setenv("ORVANE_PRINTER", "/dev/stdout", 1);
    if (const char* fault = cpm::load(argv[1])) {
        std::fprintf(stderr, "cpm-run: %s: %s\n", argv[1], fault);
        free_pages();
        return 1;
    }

    z80_run();
    std::fflush(stdout);

    int status = 0;
    if (cpu.PC != cpm::WARM_BOOT_HALT) {
        std::fprintf(stderr, "cpm-run: the program stopped at %04Xh, not at the warm boot\n", cpu.PC);
        status = 1;
    }
    free_pages();
    return status;
}
