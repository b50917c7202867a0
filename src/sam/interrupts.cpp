/*
 * Works out interrupt raises from the T-state counter and the line register on each call, with no
 * queue of pending ones. The run loop asks interrupt_waiting, calls interrupt_accepted before
 * entering the handler, and otherwise runs on to next_interrupt. Only the register and the last
 * raise taken of each kind are kept.
 */
#include "sam/interrupts.h"

#include "sam/frame_geometry.h"
#include "sam/processor.h"

namespace orvane {

uint8_t line_interrupt_register = 0xFF;

namespace {

constexpr uint8_t STATUS_LINE = 0x01;
constexpr uint8_t STATUS_FRAME = 0x08;
constexpr uint8_t STATUS_NONE = 0x1F;
constexpr uint64_t NEVER = ~uint64_t{0};

// The raise last accepted of each kind, by the T-state it came at.
uint64_t frame_taken = NEVER;
// Holding a time, not a flag, needs no clearing: the next frame's raise, or one moved to another
// line, differs and counts as new.
uint64_t line_taken = NEVER;

bool line_interrupt_on() { return line_interrupt_register < LINE_INTERRUPT_OFF; }

// The raises of the frame that holds `now`.
uint64_t frame_raise(uint64_t now) { return frame_start(now) + FRAME_INTERRUPT_AT; }
// Callers check line_interrupt_on first; register 0 gives 27,600 T-states into the frame.
uint64_t line_raise(uint64_t now) { return frame_start(now) + line_interrupt_at(line_interrupt_register); }

bool held(uint64_t raise, uint64_t now) { return now >= raise && now - raise < INTERRUPT_HOLD_TSTATES; }

}  // namespace

void set_line_interrupt(uint8_t value) {
    if (value == line_interrupt_register) return;
    line_interrupt_register = value;
    stop_run_after_this_instruction();
}

void interrupts_reset() {
    line_interrupt_register = 0xFF;
    frame_taken = line_taken = NEVER;
}

// Raises already accepted still show, since the handler reads STATUS after acceptance.
uint8_t interrupt_status(uint64_t now) {
    uint8_t status = STATUS_NONE;
    if (held(frame_raise(now), now)) status &= static_cast<uint8_t>(~STATUS_FRAME);
    if (line_interrupt_on() && held(line_raise(now), now)) status &= static_cast<uint8_t>(~STATUS_LINE);
    return status;
}

bool interrupt_waiting(uint64_t now) {
    const uint64_t frame = frame_raise(now);
    if (held(frame, now) && frame_taken != frame) return true;
    if (!line_interrupt_on()) return false;
    const uint64_t line = line_raise(now);
    return held(line, now) && line_taken != line;
}

void interrupt_accepted(uint64_t now) {
    const uint64_t frame = frame_raise(now);
    if (held(frame, now)) frame_taken = frame;
    if (!line_interrupt_on()) return;
    const uint64_t line = line_raise(now);
    if (held(line, now)) line_taken = line;
}

uint64_t next_interrupt(uint64_t now, uint64_t limit) {
    uint64_t next = frame_raise(now);
    if (next <= now) next += T_STATES_PER_FRAME;
    if (line_interrupt_on()) {
        uint64_t line = line_raise(now);
        // A raise exactly at now is interrupt_waiting's; returning it would give a run of no
        // length.
        if (line <= now) line += T_STATES_PER_FRAME;
        if (line < next) next = line;
    }
    return next < limit ? next : limit;
}

}  // namespace orvane
