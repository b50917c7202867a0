// The raster in the processor's time: where the beam is at each T-state,
// where the display sits in the frame, and when the frame and line
// interrupts come. Everything that needs the beam (the interrupts, the pen
// position ports, the picture drawn line by line, the sound's frame) takes
// it from here.
//
// The processor's clock (6 MHz) drives the display: a scan line is 384
// T-states and a frame 312 lines. Frame k is T-states [k * 119,808,
// (k + 1) * 119,808) of the processor's counter, so "now" in the frame is the
// counter modulo the frame length, whatever happened before (resets never
// clear the counter).
//
// A frame starts at the top of the vertical blanking, a line at the start of
// its horizontal blanking:
//
//   lines   0- 23  vertical blanking
//   lines  24- 71  top border (48 lines)
//   lines  72-263  display lines 0-191
//   lines 264-311  bottom border (48 lines)
//
//   T-states in a line:  0- 31 blanking | 32- 79 left border |
//                       80-335 display  | 336-383 right border
//
// A mode 4 pixel lasts one T-state, so the display part is 256 T-states and
// each border 48. The split of the 120 border lines and of the 128 border
// T-states of a line is this emulator's own: the machine's software sees
// only the display, the interrupts and the pen position, which follow from
// the display's place. The frame starts in the blanking so that a frame's
// picture is complete when the frame ends.
#pragma once

#include <cstdint>

namespace orvane {

constexpr uint32_t T_STATES_PER_LINE = 384;
constexpr uint32_t LINES_PER_FRAME = 312;
// 64 bits wide, so a count of frames times it never overflows.
constexpr uint64_t T_STATES_PER_FRAME = uint64_t{T_STATES_PER_LINE} * LINES_PER_FRAME;
static_assert(T_STATES_PER_FRAME == 119808);

constexpr int DISPLAY_LINES = 192;
// Frame lines.
constexpr int FIRST_BORDER_LINE = 24;
constexpr int FIRST_DISPLAY_LINE = 72;
constexpr int FIRST_BOTTOM_BORDER_LINE = FIRST_DISPLAY_LINE + DISPLAY_LINES;
// T-states within a line.
constexpr uint32_t LEFT_BORDER_AT = 32;
constexpr uint32_t DISPLAY_AT = 80;
constexpr uint32_t DISPLAY_TSTATES = 256;
constexpr uint32_t RIGHT_BORDER_AT = DISPLAY_AT + DISPLAY_TSTATES;
static_assert(RIGHT_BORDER_AT + (DISPLAY_AT - LEFT_BORDER_AT) == T_STATES_PER_LINE);

// ---- the frame in the processor's counter ----

// The T-state within its frame, 0 to 119,807.
constexpr uint32_t frame_tstate(uint64_t t) { return static_cast<uint32_t>(t % T_STATES_PER_FRAME); }
// The T-state at which the frame holding `t` starts.
constexpr uint64_t frame_start(uint64_t t) { return t - frame_tstate(t); }

// ---- the beam ----

struct BeamPosition {
    int line;           // frame line, 0-311
    uint32_t tstate;    // T-state within the line, 0-383
};

constexpr BeamPosition beam_at(uint32_t in_frame) {
    return {static_cast<int>(in_frame / T_STATES_PER_LINE), in_frame % T_STATES_PER_LINE};
}
// The frame T-state of a frame line (which may lie before 0 or past 311 for
// a neighbouring frame) and a T-state within it.
constexpr int64_t frame_tstate_of(int line, uint32_t tstate) {
    return static_cast<int64_t>(line) * T_STATES_PER_LINE + tstate;
}

// The display line (0-191) on a frame line; outside the display the
// number runs on below 0 and above 191.
constexpr int display_line(int frame_line) { return frame_line - FIRST_DISPLAY_LINE; }
constexpr int frame_line(int display_line) { return display_line + FIRST_DISPLAY_LINE; }
// Where display line y's display part and its right border start, in the
// frame.
constexpr int64_t display_starts(int y) { return frame_tstate_of(frame_line(y), DISPLAY_AT); }
constexpr int64_t right_border_starts(int y) { return frame_tstate_of(frame_line(y), RIGHT_BORDER_AT); }

// ---- interrupts ----

// The frame interrupt comes where the bottom border starts: the right
// border of display line 191.
constexpr uint32_t FRAME_INTERRUPT_AT = static_cast<uint32_t>(right_border_starts(DISPLAY_LINES - 1));
// The line interrupt for a register value r of 0-191 comes at the end of the
// display part of line r - 1 (for 0, the last line of the top border);
// values from 192 on switch it off.
constexpr int LINE_INTERRUPT_OFF = DISPLAY_LINES;
constexpr uint32_t line_interrupt_at(int r) { return static_cast<uint32_t>(right_border_starts(r - 1)); }

// How long the interrupt line stays down after either interrupt. The ROM's
// entry at 0x38 reads STATUS to learn which interrupt it was: 36 T-states
// after the acceptance by its own count (56 on a machine whose video takes
// memory cycles from the processor). Before the acceptance the instruction
// under way finishes (up to 23 T-states) and the acceptance takes 13 in mode
// 1 or 19 in mode 2: about 100 T-states in all, and 128 leave a margin.
// Well under a line, so a line interrupt never meets the one of the line
// before.
constexpr uint32_t INTERRUPT_HOLD_TSTATES = 128;
static_assert(INTERRUPT_HOLD_TSTATES < T_STATES_PER_LINE);

// ---- the pen position (port 248) ----

// With address bit 8 high: the line count. It goes up by one where each
// line's right border starts, so during display line y's display part it
// reads y, and it counts the border lines on through the frame (the line
// after display line 191 is 192, and so on round to the top border), as the
// low 8 bits of a count of 312.
constexpr uint8_t pen_line(uint32_t in_frame) {
    constexpr uint32_t count_zero = static_cast<uint32_t>(right_border_starts(-1));
    const uint32_t lines = (in_frame + T_STATES_PER_FRAME - count_zero) / T_STATES_PER_LINE;
    return static_cast<uint8_t>(lines % LINES_PER_FRAME);
}
// With bit 8 low: the beam's place across the line in bits 2-7, in steps of
// 4 T-states (8 mode 3 pixels) counted from the start of the display part;
// past it the count runs on and wraps, and bits 0-1 read 0.
constexpr uint8_t pen_across(uint32_t in_frame) {
    const uint32_t from_display = (beam_at(in_frame).tstate + T_STATES_PER_LINE - DISPLAY_AT) % T_STATES_PER_LINE;
    return static_cast<uint8_t>(from_display & 0xFC);
}

}  // namespace orvane
