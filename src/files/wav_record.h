// The recording the wav setting names: everything the machine plays, in
// emulated time, as a 44.1 kHz stereo 16-bit WAV file. Its header is
// brought up to date with every write, so the file plays even when the
// emulator is killed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane {

// Creates (or truncates) the file. On failure a line on stderr names the
// file and the reason, and nothing is recorded.
bool wav_open(const char* path);
// Appends samples (interleaved left/right). A write that fails ends the
// recording with a line on stderr; the file keeps what was written before.
void wav_write(const int16_t* samples, size_t frames);
void wav_close();
bool wav_recording();

}  // namespace orvane
