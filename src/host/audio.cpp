#include "host/audio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/wav_record.h"
#include "host/notice.h"
#include "host/speakers.h"
#include "sam/events.h"
#include "sound/sound.h"

namespace orvane {

namespace {

bool muted = false;
bool max_speed = false;
bool exit_hook = false;

void update_speakers() { speakers_silence(muted || max_speed); }

}  // namespace

void audio_open() {
    const char* sound = std::getenv("ORVANE_SOUND");
    if (!(sound && std::strcmp(sound, "off") == 0)) {
        const char* why_not = "";
        if (!speakers_open(why_not)) {
            std::fprintf(stderr, "orvane: no sound device (%s); running silently\n", why_not);
            std::fflush(stderr);
        }
    }
    const char* wav = std::getenv("ORVANE_WAV");
    if (wav && *wav) wav_open(wav);
    update_speakers();
    if (!exit_hook) {
        exit_hook = true;
        std::atexit(audio_close);
    }
}

void audio_close() {
    speakers_close();
    wav_close();
}

void audio_frame(uint64_t until) {
    if (mute_presses.exchange(0, std::memory_order_acq_rel) % 2) {
        muted = !muted;
        update_speakers();
        notice(muted ? "sound muted (F6 turns it on)" : "sound on");
    }
    // At max speed with nothing recording no one hears the samples, and
    // making them would cost more than the rest of a frame's work; the
    // silenced speakers are still fed, or the device would replay what it
    // held.
    if (max_speed && !wav_recording()) {
        sound_skip(until);
        speakers_play(nullptr, 0);
        return;
    }
    const SoundBlock b = sound_render(until);
    wav_write(b.samples, b.frames);
    speakers_play(b.samples, b.frames);
}

void audio_max_speed(bool on) {
    max_speed = on;
    update_speakers();
}

bool audio_muted() { return muted; }

}  // namespace orvane
