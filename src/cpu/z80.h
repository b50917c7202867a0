// The Z80 processor core: a template over the bus it runs on (cpu/bus.h).
// It keeps no state of its own; the caller owns the register record.
#pragma once

#include "cpu/bus.h"
#include "cpu/run.h"
#include "cpu/state.h"
