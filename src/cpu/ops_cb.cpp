// CB group: rotates and shifts, BIT, RES and SET on a register or on (HL).
// All 256 second bytes are defined; each gets its own handler, built from the
// bit fields of the byte at compile time.
#include <array>
#include <utility>

#include "cpu/ops_bits.h"

namespace orvane {

namespace {

template <uint8_t Op>
void cb_op() {
    constexpr unsigned group = Op >> 6;
    constexpr unsigned o = (Op >> 3) & 7;
    constexpr unsigned r = Op & 7;
    if constexpr (r == 6) {
        ops::bit_op_at<group, o>(cpu.HL);
    } else {
        Rotated res = ops::bit_op<group, o>(ops::reg8<r>(), reg_F());
        if constexpr (group != 1) ops::set_reg8<r>(res.value);
        set_F(res.flags);
    }
}

template <std::size_t... I>
constexpr std::array<OpHandler, 256> make_cb_table(std::index_sequence<I...>) {
    return {&cb_op<static_cast<uint8_t>(I)>...};
}

constexpr std::array<OpHandler, 256> cb_table = make_cb_table(std::make_index_sequence<256>{});

}  // namespace

void execute_cb() { cb_table[fetch_byte()](); }

}  // namespace orvane
