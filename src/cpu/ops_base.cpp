// The run loop's table: the 252 unprefixed instructions and the four prefix
// entries, all generated from the field templates.
#include "cpu/decode.h"

namespace orvane {

namespace {
constexpr auto& base_handlers = decode::op_table<decode::Hl::HL>;
}  // namespace

const OpHandler base_table[256] = {
#define OP1(n) base_handlers[n]
#define OP4(n) OP1(n), OP1(n + 1), OP1(n + 2), OP1(n + 3)
#define OP16(n) OP4(n), OP4(n + 4), OP4(n + 8), OP4(n + 12)
#define OP64(n) OP16(n), OP16(n + 16), OP16(n + 32), OP16(n + 48)
    OP64(0), OP64(64), OP64(128), OP64(192)
#undef OP64
#undef OP16
#undef OP4
#undef OP1
};

}  // namespace orvane
