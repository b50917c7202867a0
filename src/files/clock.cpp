/*
 * Reads the monotonic clock as fractional seconds, through a function pointer that can be
 * replaced.
 */
#include "files/clock.h"

#include <ctime>

namespace orvane {

double host_seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

double (*files_seconds)() = host_seconds;

}  // namespace orvane
