// DD CB d op and FD CB d op: the CB operations on (IX+d) or (IY+d). Only the
// forms on the memory byte act (and BIT with any register field); the op
// bytes that would also copy the result into a register do nothing at all,
// not even read the byte.
#include <array>
#include <utility>

#include "cpu/ops_bits.h"

namespace orvane {

namespace {

using IndexedOp = void (*)(uint16_t address);

void indexed_none(uint16_t) {}

template <uint8_t Op>
constexpr IndexedOp indexed_entry() {
    constexpr unsigned group = Op >> 6;
    constexpr unsigned o = (Op >> 3) & 7;
    if constexpr (group == 1 || (Op & 7) == 6) return &ops::bit_op_at<group, o>;
    else return &indexed_none;
}

template <std::size_t... I>
constexpr std::array<IndexedOp, 256> make_indexed_table(std::index_sequence<I...>) {
    return {indexed_entry<static_cast<uint8_t>(I)>()...};
}

constexpr std::array<IndexedOp, 256> indexed_table = make_indexed_table(std::make_index_sequence<256>{});

// The displacement comes before the op byte, so the address is known before
// the dispatch.
template <uint16_t Z80State::*Index>
void execute_indexed_cb() {
    auto d = static_cast<int8_t>(fetch_byte());
    auto address = static_cast<uint16_t>(cpu.*Index + d);
    indexed_table[fetch_byte()](address);
}

}  // namespace

void execute_ddcb() { execute_indexed_cb<&Z80State::IX>(); }
void execute_fdcb() { execute_indexed_cb<&Z80State::IY>(); }

}  // namespace orvane
