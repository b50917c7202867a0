// The machine with no window: the picture kept in memory, the sound to the
// recording alone (ORVANE_WAV), no pace, the printer's bytes kept for
// expect-printer, and the host's files on the machine's own clock.
#pragma once

namespace orvane {

// The headless hooks in the machine's face (sam/face.h).
void use_headless_face();

}  // namespace orvane
