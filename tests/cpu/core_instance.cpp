// The one instance of the core's run on the test bus (cpu_fixture.h).
#include "cpu_fixture.h"

template void orvane::z80_run<orvane::cputest::TestBus>(orvane::Z80State&, orvane::cputest::TestBus&, uint64_t);
