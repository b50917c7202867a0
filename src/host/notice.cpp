/*
 * Formats a notice for stderr and flushes it before returning.
 */
#include "host/notice.h"

#include <cstdio>

namespace orvane {

void notice(const char* text) {
    std::fprintf(stderr, "orvane: %s\n", text);
    std::fflush(stderr);
}

}  // namespace orvane
