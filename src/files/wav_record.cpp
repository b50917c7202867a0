#include "files/wav_record.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "files/notice.h"

#include "sound/sound.h"

namespace orvane {

namespace {

SNDFILE* file = nullptr;
std::string file_path;

// What went wrong with the file: libsndfile's own words for a fault of its
// own, the system's for a fault of the system (libsndfile's rendering of
// those, "System error : ... .", reads badly in a sentence). `error` is
// errno as the failed call left it.
std::string why(SNDFILE* f, int error) {
    if (sf_error(f) == SF_ERR_SYSTEM && error != 0) return std::strerror(error);
    return sf_strerror(f);
}

}  // namespace

bool wav_open(const char* path) {
    wav_close();
    SF_INFO info{};
    info.samplerate = SOUND_RATE;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    errno = 0;
    file = sf_open(path, SFM_WRITE, &info);
    if (!file) {
        problem(std::string("cannot record sound to ") + path + ": " + why(nullptr, errno) +
                "; the machine runs on without recording");
        return false;
    }
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    file_path = path;
    return true;
}

void wav_write(const int16_t* samples, size_t frames) {
    if (!file || frames == 0) return;
    errno = 0;
    const sf_count_t written = sf_writef_short(file, samples, static_cast<sf_count_t>(frames));
    if (written == static_cast<sf_count_t>(frames)) return;
    problem("sound recording to " + file_path + " stopped: " + why(file, errno) +
            "; the machine runs on without recording");
    wav_close();
}

void wav_close() {
    if (!file) return;
    sf_close(file);
    file = nullptr;
}

bool wav_recording() { return file != nullptr; }

}  // namespace orvane
