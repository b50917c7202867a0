/*
 * Records sound into a 16-bit stereo WAV file through libsndfile. One file handle is shared by all
 * the functions, and null means no recording, which makes writing and closing do nothing.
 */
#include "host/wav_record.h"

#include <sndfile.h>

#include <string>

#include "host/notice.h"

#include "sound/sound.h"

namespace orvane {

namespace {

SNDFILE* file = nullptr;
std::string file_path;

}  // namespace

bool wav_open(const char* path) {
    wav_close();
    SF_INFO info{};
    info.samplerate = SOUND_RATE;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    file = sf_open(path, SFM_WRITE, &info);
    if (!file) {
        // With no handle to ask, a null one fetches the library's error from the failed open.
        problem(std::string("cannot record sound to ") + path + ": " + sf_strerror(nullptr));
        return false;
    }
    // The header's lengths follow each write, so an unclosed file stays readable.
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    file_path = path;
    return true;
}

void wav_write(const int16_t* samples, size_t frames) {
    if (!file || frames == 0) return;
    const sf_count_t written = sf_writef_short(file, samples, static_cast<sf_count_t>(frames));
    if (written == static_cast<sf_count_t>(frames)) return;
    // Reported before closing, since the error text comes from the handle.
    problem("sound recording to " + file_path + " stopped: " + sf_strerror(file));
    wav_close();
}

void wav_close() {
    if (!file) return;
    sf_close(file);
    file = nullptr;
}

bool wav_recording() { return file != nullptr; }

}  // namespace orvane
