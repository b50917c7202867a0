// The speakers: an Allegro audio stream at 44.1 kHz, stereo, 16 bits, fed
// from the main thread a frame at a time and kept about one frame ahead of
// what is heard. Allegro mixes it on its own thread; nothing of ours runs
// there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane {

// Starts the stream on the host's sound device. False when there is none
// (no driver, no card, a broken driver); `why_not` then says why, for a
// line on stderr. Allegro must be initialised first.
bool speakers_open(const char*& why_not);
void speakers_close();
bool speakers_open_now();

// Queues a frame's samples (interleaved left/right) and hands Allegro every
// buffer it has free. While silenced the stream is fed silence instead.
void speakers_play(const int16_t* samples, size_t frames);
void speakers_silence(bool silent);

}  // namespace orvane
