// Where each frame's sound goes: F6 mutes and unmutes the speakers with a
// notice, max speed mutes them too, and the recording hears everything in
// emulated time whatever the speakers do. Without a sound device (here:
// without Allegro) there is one line on stderr and the machine runs on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/audio.h"
#include "sam/events.h"
#include "sam/settings.h"
#include "sound/sound.h"
#include "sound_measure.h"
#include "test_support.h"
#include "wav_read.h"

namespace orvane {
namespace {

constexpr uint64_t FRAME = test::FRAME_TSTATES;

// The sound settings of a test, back to the defaults at its end.
struct SoundSettings {
    SoundSettings(bool sound, const std::string& wav) {
        settings.sound = sound;
        settings.wav = wav;
    }
    ~SoundSettings() {
        audio_close();
        audio_max_speed(false);
        settings = Settings{};
    }
};

// Channel 0 at 440 Hz on both sides from T-state 0.
void play_a_tone() {
    sound_power_on();
    const uint8_t program[][2] = {{0x00, 0xFF}, {0x08, 227}, {0x10, 0x03}, {0x14, 0x01}, {0x1C, 0x01}};
    for (const auto& w : program) {
        sound_select(0, w[0]);
        sound_write(0, w[1]);
    }
}

// What the audio says on stderr while it opens and plays the tone for five
// frames under the settings in force.
std::string said_over_five_frames() {
    ::testing::internal::CaptureStderr();
    audio_open();
    play_a_tone();
    for (int frame = 1; frame <= 5; ++frame) audio_frame(frame * FRAME);
    return ::testing::internal::GetCapturedStderr();
}

// (What the speakers play while muted is tested on a sound device of the
// test's own, in speakers_test.cpp.)
TEST(Audio, MuteTogglesWithANoticeAndTheRecordingHearsEverything) {
    test::TempDir dir;
    const std::string wav = dir.file("rec.wav");
    SoundSettings chosen(false, wav);
    ::testing::internal::CaptureStderr();
    audio_open();
    play_a_tone();
    constexpr int FRAMES = 200;
    for (int frame = 1; frame <= FRAMES; ++frame) {
        if (frame == 50 || frame == 100) mute_presses.fetch_add(1);
        if (frame == 75) {
            EXPECT_TRUE(audio_muted());
        }
        if (frame == 150) audio_max_speed(true);
        audio_frame(frame * FRAME);
    }
    EXPECT_FALSE(audio_muted());
    audio_close();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "orvane: sound muted (F6 turns it on)\norvane: sound on\n");

    const test::WavFile w = test::read_wav(wav);
    ASSERT_TRUE(w.ok) << w.error;
    // Emulated time, to the sample: 200 frames of 119,808 T-states.
    EXPECT_EQ(w.frames(), FRAMES * FRAME * SOUND_RATE / SOUND_TSTATE_HZ);
    const test::Stereo s = test::from_interleaved(w.samples);
    const double seconds = static_cast<double>(FRAME) / SOUND_TSTATE_HZ;
    // Before the mute, muted, unmuted, at max speed.
    for (int from : {10, 55, 105, 155}) {
        const test::Channel part = s.left.slice(from * seconds, (from + 40) * seconds);
        EXPECT_NEAR(test::frequency(part), test::tone_hz(3, 227), 1.0) << "from frame " << from;
        EXPECT_GT(test::amplitude_at(part, test::tone_hz(3, 227)), 1000) << "from frame " << from;
    }
}

// The sound is rendered and recorded even when it goes nowhere else.
TEST(Audio, NoSoundDeviceIsOneLineAndTheFramesRunOn) {
    SoundSettings chosen(true, "");
    const std::string err = said_over_five_frames();
    EXPECT_EQ(err.find("orvane: no sound device ("), 0u) << err;
    EXPECT_NE(err.find("); running silently\n"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
}

TEST(Audio, SoundOffSaysNothing) {
    SoundSettings chosen(false, "");
    EXPECT_EQ(said_over_five_frames(), "");
}

}  // namespace
}  // namespace orvane
