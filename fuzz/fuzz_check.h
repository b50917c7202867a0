// The fuzz targets' one way of failing: a broken promise is named on
// standard error and the run stops, so libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void check(bool ok, const char* what, long detail = -1) {
    if (ok) return;
    if (detail == -1)
        std::fprintf(stderr, "invariant broken: %s\n", what);
    else
        std::fprintf(stderr, "invariant broken: %s (%ld)\n", what, detail);
    std::abort();
}
