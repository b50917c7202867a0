// The DD and FD decoders: the base instructions with IX or IY in the place
// of HL, one table dispatch on the byte after the prefix.
#include "cpu/decode.h"

namespace orvane {

namespace {

// Every second byte but the five special ones and the 85 that involve HL
// runs as the plain instruction.
constexpr int count_plain() {
    int plain = 0;
    for (unsigned op = 0; op < 256; ++op)
        if (!decode::uses_hl(op) && op != 0xCB && op != 0xDD && op != 0xED && op != 0xFD && op != 0x76) ++plain;
    return plain;
}
static_assert(count_plain() == 166);

}  // namespace

void execute_dd() { decode::op_table<decode::Hl::IX>[fetch_byte()](); }
void execute_fd() { decode::op_table<decode::Hl::IY>[fetch_byte()](); }

}  // namespace orvane
