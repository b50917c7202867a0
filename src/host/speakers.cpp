#include "host/speakers.h"

#include <allegro.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "sound/sound.h"

namespace orvane {

namespace {

// One frame of the machine's sound (880.6 samples) a buffer.
constexpr int STREAM_FRAMES = 882;
// Samples waiting for the stream: enough for a few frames of the host
// running late; what is beyond it (frames coming faster than they are
// played) is dropped from the oldest end, so the delay stays short.
constexpr size_t QUEUE_FRAMES = 4096;
constexpr size_t QUEUE_KEEP = 2 * STREAM_FRAMES;

AUDIOSTREAM* stream = nullptr;
bool silent = false;
int16_t queue[QUEUE_FRAMES * 2];
size_t queue_start = 0, queue_frames = 0;
// Held when the queue runs dry, so a late frame gives a gap rather than a
// click.
int16_t last[2] = {0, 0};

void drop_oldest() {
    queue_start = (queue_start + 1) % QUEUE_FRAMES;
    --queue_frames;
}

void push(const int16_t* samples, size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
        if (queue_frames == QUEUE_FRAMES) drop_oldest();
        const size_t at = (queue_start + queue_frames) % QUEUE_FRAMES;
        queue[2 * at] = samples[2 * i];
        queue[2 * at + 1] = samples[2 * i + 1];
        ++queue_frames;
    }
}

// Allegro's 16-bit samples are unsigned.
uint16_t to_allegro(int16_t s) { return static_cast<uint16_t>(s) ^ 0x8000; }

void fill(uint16_t* buffer) {
    for (int i = 0; i < STREAM_FRAMES; ++i) {
        if (queue_frames > 0) {
            last[0] = queue[2 * queue_start];
            last[1] = queue[2 * queue_start + 1];
            drop_oldest();
        }
        buffer[2 * i] = to_allegro(silent ? 0 : last[0]);
        buffer[2 * i + 1] = to_allegro(silent ? 0 : last[1]);
    }
}

// The sound libraries under Allegro (ALSA's above all) report every device
// they fail to open on stderr, several lines each. The caller prints one
// line of its own instead, so their output is set aside while the driver is
// looked for. This runs at start-up, before the keyboard thread, so nothing
// else of ours writes to stderr meanwhile.
int install_quietly() {
    // ALSA keeps the configuration it has parsed for the rest of the
    // process, reachable only from its own library. Allegro unloads its ALSA
    // driver at exit and the library with it, so that memory then shows as
    // leaked, on every run without a sound card. Held here, the library
    // stays loaded to the end; where it is missing this does nothing.
    dlopen("libasound.so.2", RTLD_LAZY | RTLD_NODELETE);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    const int result = install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    if (null >= 0) close(null);
    return result;
}

}  // namespace

bool speakers_open(const char*& why_not) {
    if (stream) return true;
    why_not = "Allegro is not initialised";
    if (!system_driver) return false;
    // A single stream at full volume: Allegro would otherwise halve each
    // voice to leave room for others.
    set_volume_per_voice(0);
    set_config_int("sound", "sound_freq", SOUND_RATE);
    if (install_quietly() != 0 || digi_card == DIGI_NONE) {
        why_not = *allegro_error ? allegro_error : "no digital sound driver";
        remove_sound();
        return false;
    }
    stream = play_audio_stream(STREAM_FRAMES, 16, TRUE, SOUND_RATE, 255, 128);
    if (!stream) {
        why_not = "the sound driver refused a 44.1 kHz stereo stream";
        remove_sound();
        return false;
    }
    queue_start = queue_frames = 0;
    last[0] = last[1] = 0;
    return true;
}

void speakers_close() {
    if (!stream) return;
    stop_audio_stream(stream);
    stream = nullptr;
    remove_sound();
}

bool speakers_open_now() { return stream != nullptr; }

void speakers_play(const int16_t* samples, size_t frames) {
    if (!stream) return;
    push(samples, frames);
    while (void* buffer = get_audio_stream_buffer(stream)) {
        fill(static_cast<uint16_t*>(buffer));
        free_audio_stream_buffer(stream);
    }
    // Frames that came faster than they are played (a host catching up)
    // would otherwise build a delay.
    while (queue_frames > QUEUE_KEEP) drop_oldest();
}

void speakers_silence(bool on) {
    if (on == silent) return;
    silent = on;
    // What was queued before belongs to the time the speakers were off.
    queue_frames = 0;
}

}  // namespace orvane
