/*
 * Parses the command line, then either prints a text and returns, or stores the settings, reports
 * the warnings and runs headless or with a window.
 */
#include <cstdio>
#include <cstdlib>

#include "files/notice.h"
#include "sam/command_line.h"
#include "sam/face.h"
#include "sam/settings.h"
#include "sam/shell.h"

int main(int argc, char** argv) {
    using namespace orvane;
    CommandLine line = parse_command_line(argc, argv);
    switch (line.outcome) {
        case Parsed::help:
        case Parsed::version:
            std::fputs(line.text.c_str(), stdout);
            return 0;
        case Parsed::bad:
            std::fputs(line.text.c_str(), stderr);
            return USAGE_STATUS;
        case Parsed::run:
            break;
    }
    settings = line.settings;
    for (const std::string& warning : line.warnings) problem(warning);
    // Registered before the run, so an std::exit from within it also calls the handler.
    std::atexit(exit_handler);
    std::exit(settings.headless ? headless_main(line) : window_main(line));
}
