#include "cpu/z80.h"

namespace orvane {

namespace {
void op_nop() {}
}  // namespace

const OpHandler base_table[256] = {
#define R4 op_nop, op_nop, op_nop, op_nop
#define R16 R4, R4, R4, R4
    R16, R16, R16, R16, R16, R16, R16, R16, R16, R16, R16, R16, R16, R16, R16, R16
#undef R16
#undef R4
};

}  // namespace orvane
