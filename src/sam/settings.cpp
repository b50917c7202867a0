/*
 * Holds the shared settings and parses a scale digit by digit.
 */
#include "sam/settings.h"

namespace orvane {

Settings settings;

int parse_window_scale(const char* text) {
    if (!text || !*text) return 0;
    int value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10 + (*p - '0');
        // Tested after each digit, so value never passes 69 and long text cannot overflow it.
        if (value > MAX_WINDOW_SCALE) return 0;
    }
    return value >= 1 ? value : 0;
}

}  // namespace orvane
