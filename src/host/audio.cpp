#include "host/audio.h"

#include <cstdlib>
#include <string>

#include "files/wav_record.h"
#include "files/notice.h"
#include "host/speakers.h"
#include "sam/events.h"
#include "sam/settings.h"
#include "sound/sound.h"

namespace orvane {

namespace {

bool muted = false;
bool max_speed = false;
bool paused = false;
bool exit_hook = false;

void update_speakers() { speakers_silence(muted || max_speed || paused); }

}  // namespace

void audio_open() {
    if (settings.sound) {
        const char* why_not = "";
        if (!speakers_open(why_not)) problem(std::string("no sound device (") + why_not + "); running silently");
    }
    if (!settings.wav.empty()) wav_open(settings.wav.c_str());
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

void audio_pause(bool on) {
    paused = on;
    update_speakers();
}

void audio_idle() { speakers_play(nullptr, 0); }

bool audio_muted() { return muted; }

}  // namespace orvane
