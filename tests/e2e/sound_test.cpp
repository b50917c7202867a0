// The emulator's sound end to end, on the project's own tune (a ROM 0 that
// plays three notes against a steady one): what ORVANE_WAV records, in
// emulated time, and still there after the emulator is killed; a recording
// that cannot be made; no sound device; F6.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "polling.h"
#include "sound/sound.h"
#include "sound_measure.h"
#include "wav_read.h"
#include "window_session.h"

namespace orvane::test {
namespace {

using namespace std::chrono;

constexpr double FRAME_SECONDS = 119808.0 / SOUND_TSTATE_HZ;
constexpr double NOTE_SECONDS = 25 * FRAME_SECONDS;
const double notes[3] = {test::tone_hz(3, 227), test::tone_hz(4, 132), test::tone_hz(4, 227)};

class Sound : public ::testing::Test {
protected:
    void SetUp() override {
        if (!session.available) GTEST_SKIP() << session.why_not;
        ASSERT_EQ(session.why_not, "");
        // An ALSA without devices: the host's own sound card stays out of it.
        std::ofstream(session.dir.file("asound.conf")).flush();
    }
    void use_tune() {
        std::error_code ec;
        std::filesystem::copy_file(project_firmware_dir() + "/tune_rom0.rom",
                                   session.dir.file("sam_rom0.rom"),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << "no tune image: " << ec.message();
    }
    // The border's colour, at a corner of the window.
    Rgb border(const Picture& p) const { return p.at(2, 2); }
    bool border_changes() {
        const Rgb first = border(session.last);
        return session.wait_for([&](const Picture& p) {
            const Rgb now = border(p);
            return now.r != first.r || now.g != first.g || now.b != first.b;
        });
    }
    bool wait_for_err(const std::string& text, milliseconds deadline = DEADLINE) {
        return poll_until([&] { return session.err().find(text) != std::string::npos; }, deadline);
    }
    // Presses a key until stderr shows `text`: a person presses again when a
    // press went unseen.
    bool press_until_err(const char* key, const std::string& text) {
        return poll_until([&] {
            session.press(key);
            return wait_for_err(text, seconds(5));
        });
    }
    // The tune in the window, with no sound card and the given settings.
    void start_tune(const std::vector<std::string>& settings) {
        ASSERT_NO_FATAL_FAILURE(use_tune());
        std::vector<std::string> env = {"ALSA_CONFIG_PATH=" + session.dir.file("asound.conf")};
        env.insert(env.end(), settings.begin(), settings.end());
        ASSERT_TRUE(session.start(env)) << session.report(name_of_test());
        ASSERT_TRUE(session.wait_for([](const Picture& p) { return !p.empty(); }));
    }
    WindowSession session{project_firmware_dir()};
};

// The recording holds the tune as the machine played it: the right side's
// steady 523 Hz, the left side's notes in order, each 25 frames of emulated
// time long, whatever speed the host ran the frames at. Killed with no
// chance to close the file, the emulator leaves it playable.
TEST_F(Sound, TuneIsRecordedInEmulatedTimeAndSurvivesAKill) {
    const std::string wav = session.dir.file("tune.wav");
    ASSERT_NO_FATAL_FAILURE(start_tune({"ORVANE_WAV=" + wav}));
    const size_t wanted = static_cast<size_t>(7 * NOTE_SECONDS * SOUND_RATE);
    poll_until([&] { return read_wav(wav).frames() >= wanted; }, DEADLINE, milliseconds(100));
    ASSERT_TRUE(session.kill_now());

    const test::WavFile w = test::read_wav(wav);
    ASSERT_TRUE(w.ok) << w.error;
    ASSERT_GE(w.frames(), wanted) << session.report(name_of_test());
    const test::WavHeader h = test::read_wav_header(wav);
    EXPECT_LE(h.data_offset + h.data_size, h.file_size);
    EXPECT_GE(h.data_size, wanted * 4);
    const test::Stereo s = test::from_interleaved(w.samples);
    EXPECT_NEAR(test::frequency(s.right.slice(0.5, 6 * NOTE_SECONDS)), test::tone_hz(4, 33), 0.5);

    // The left side's note in windows of 10 ms, and where it changes. A
    // window that holds the end of one note and the start of the next is
    // neither: each half of it must be the note on its own (a note changes
    // where the machine writes it, anywhere in a window, and a mix of 880
    // and 440 Hz can cross as often as 660 Hz does).
    constexpr double WINDOW = 0.01;
    auto is_note = [&](double from, double to, int k) {
        return std::fabs(test::frequency(s.left.slice(from, to)) - notes[k]) < notes[k] * 0.01;
    };
    std::vector<double> changes;
    std::vector<int> played;
    for (double t = 0; t + WINDOW <= 7 * NOTE_SECONDS; t += WINDOW) {
        for (int k = 0; k < 3; ++k) {
            if (!is_note(t, t + WINDOW / 2, k) || !is_note(t + WINDOW / 2, t + WINDOW, k)) continue;
            if (played.empty() || played.back() != k) {
                changes.push_back(t);
                played.push_back(k);
            }
        }
    }
    ASSERT_GE(changes.size(), 6u) << "the notes did not change";
    // The first note starts with the machine, before its first full window;
    // from the second on each lasts 25 frames and is the next of the three,
    // at its pitch.
    for (size_t i = 1; i + 1 < changes.size(); ++i) {
        EXPECT_NEAR(changes[i + 1] - changes[i], NOTE_SECONDS, 2 * WINDOW) << "note " << i;
        EXPECT_EQ(played[i], (played[i - 1] + 1) % 3) << "note " << i;
        const double f = test::frequency(s.left.slice(changes[i] + WINDOW, changes[i + 1] - WINDOW));
        EXPECT_NEAR(f, notes[played[i]], notes[played[i]] * 0.002) << "note " << i;
    }
}

// A recording that cannot be made is named on stderr, and the machine plays
// on: the border goes on changing with the notes.
TEST_F(Sound, UnwritableRecordingIsNamedAndTheMachineRunsOn) {
    const std::string wav = session.dir.file("no-such-dir/tune.wav");
    ASSERT_NO_FATAL_FAILURE(start_tune({"ORVANE_WAV=" + wav}));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(border_changes()) << session.report(name_of_test());
    EXPECT_TRUE(wait_for_err("orvane: cannot record sound to " + wav + ": ")) << session.err();
}

struct DeviceCase {
    const char* name;
    const char* setting;  // ORVANE_SOUND, or null for none
    bool complaint;
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class SoundDevice : public Sound, public ::testing::WithParamInterface<DeviceCase> {};

// With no sound device the machine says so in one line and runs silently;
// ORVANE_SOUND=off does not look for one and says nothing.
TEST_P(SoundDevice, NoDeviceIsOneLineAndOffIsNone) {
    ASSERT_NO_FATAL_FAILURE(
        start_tune({GetParam().setting ? std::string("ORVANE_SOUND=") + GetParam().setting : "ORVANE_SOUND"}));
    EXPECT_TRUE(border_changes()) << session.report(name_of_test());
    EXPECT_EQ(session.quit(), 0) << session.report(name_of_test());
    const std::string err = session.err();
    if (GetParam().complaint) {
        EXPECT_EQ(err.find("orvane: no sound device ("), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    } else {
        EXPECT_EQ(err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, SoundDevice,
                         ::testing::Values(DeviceCase{"Unset", nullptr, true}, DeviceCase{"On", "on", true},
                                           DeviceCase{"Off", "off", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// F6 mutes and unmutes, each with a notice.
TEST_F(Sound, F6MutesAndUnmutesWithANotice) {
    ASSERT_NO_FATAL_FAILURE(start_tune({"ORVANE_SOUND=off"}));
    EXPECT_TRUE(press_until_err("F6", "orvane: sound muted (F6 turns it on)\n")) << session.err();
    EXPECT_TRUE(press_until_err("F6", "orvane: sound on\n")) << session.err();
    EXPECT_EQ(session.quit(), 0) << session.report(name_of_test());
    EXPECT_EQ(session.err(), "orvane: sound muted (F6 turns it on)\norvane: sound on\n");
}

}  // namespace
}  // namespace orvane::test
