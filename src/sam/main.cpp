#include <cstdio>
#include <cstdlib>

#include "sam/command_line.h"
#include "sam/face.h"
#include "sam/shell.h"

int main(int argc, char** argv) {
    using namespace orvane;
    CommandLine line;
    std::string why;
    if (!parse_command_line(argc, argv, line, why)) {
        std::fprintf(stderr, "orvane: %s\n", why.c_str());
        return USAGE_STATUS;
    }
    std::atexit(exit_handler);
    std::exit(line.headless ? headless_main(line) : window_main(line));
}
