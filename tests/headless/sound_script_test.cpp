// The machine's sound run headless on the project's tune (a ROM 0 that
// plays three notes against a steady one): ORVANE_WAV records it in
// emulated time, note for note, and a run killed with no chance to close
// the file leaves it playable; a recording that cannot be made is named and
// the machine plays on.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "headless_session.h"
#include "polling.h"
#include "sound/sound.h"
#include "sound_measure.h"
#include "test_card.h"
#include "wav_read.h"
#include "window_session.h"

namespace orvane::test {
namespace {

constexpr double FRAME_SECONDS = 119808.0 / SOUND_TSTATE_HZ;
constexpr double NOTE_SECONDS = 25 * FRAME_SECONDS;
const double notes[3] = {tone_hz(3, 227), tone_hz(4, 132), tone_hz(4, 227)};

class Tune : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m.why_not, "");
        const std::string tune = read_file(project_firmware_dir() + "/tune_rom0.rom");
        ASSERT_FALSE(tune.empty()) << "the tune is built with the firmware";
        ASSERT_TRUE(write_file(m.dir.file("sam_rom0.rom"), tune));
    }
    std::string wav() const { return m.dir.file("tune.wav"); }
    HeadlessSession m{project_firmware_dir()};
};

// The recording holds the tune as the machine played it: the right side's
// steady 523 Hz, the left side's notes in order, each 25 frames of emulated
// time long.
TEST_F(Tune, IsRecordedNoteForNoteInEmulatedTime) {
    const Exit e = m.run("wait 400\n", {}, {"ORVANE_WAV=" + wav()});
    ASSERT_TRUE(e.with_status(0)) << m.report(e);
    const WavFile w = read_wav(wav());
    ASSERT_TRUE(w.ok) << w.error;
    // Every frame's samples, and no more: 400 frames of 2,641.9 samples.
    EXPECT_NEAR(static_cast<double>(w.frames()), 400 * FRAME_SECONDS * SOUND_RATE, 1.0);
    const Stereo s = from_interleaved(w.samples);
    EXPECT_NEAR(frequency(s.right.slice(0.5, 6 * NOTE_SECONDS)), tone_hz(4, 33), 0.5);

    // The left side's note in windows of 10 ms, and where it changes. A
    // window that holds the end of one note and the start of the next is
    // neither: each half of it must be the note on its own (a note changes
    // where the machine writes it, anywhere in a window, and a mix of 880
    // and 440 Hz can cross as often as 660 Hz does).
    constexpr double WINDOW = 0.01;
    auto is_note = [&](double from, double to, int k) {
        return std::fabs(frequency(s.left.slice(from, to)) - notes[k]) < notes[k] * 0.01;
    };
    std::vector<double> changes;
    std::vector<int> played;
    for (double t = 0; t + WINDOW <= 14 * NOTE_SECONDS; t += WINDOW) {
        for (int k = 0; k < 3; ++k) {
            if (!is_note(t, t + WINDOW / 2, k) || !is_note(t + WINDOW / 2, t + WINDOW, k)) continue;
            if (played.empty() || played.back() != k) {
                changes.push_back(t);
                played.push_back(k);
            }
        }
    }
    ASSERT_GE(changes.size(), 13u) << "the notes did not change";
    // The first note starts with the machine, before its first full window;
    // from the second on each lasts 25 frames and is the next of the three,
    // at its pitch.
    for (size_t i = 1; i + 1 < changes.size(); ++i) {
        EXPECT_NEAR(changes[i + 1] - changes[i], NOTE_SECONDS, 2 * WINDOW) << "note " << i;
        EXPECT_EQ(played[i], (played[i - 1] + 1) % 3) << "note " << i;
        const double f = frequency(s.left.slice(changes[i] + WINDOW, changes[i + 1] - WINDOW));
        EXPECT_NEAR(f, notes[played[i]], notes[played[i]] * 0.002) << "note " << i;
    }
}

// Killed with no chance to close the file, the run leaves it playable: its
// header is kept up to date as it grows.
TEST_F(Tune, RecordingSurvivesAKill) {
    ASSERT_TRUE(write_file(m.dir.file("long.txt"), "wait 50000000\n"));
    Child program;
    ChildSetup setup;
    setup.directory = m.dir.path;
    setup.environment = {"DISPLAY", "ORVANE_WAV=" + wav()};
    ASSERT_TRUE(program.start(emulator_program(), {"--headless", "--script", "long.txt"}, setup)) << program.why_not();
    // The recording grows faster than it could be read: its size alone is
    // looked at until the kill.
    const uintmax_t wanted = static_cast<uintmax_t>(7 * NOTE_SECONDS * SOUND_RATE) * 4;
    EXPECT_TRUE(poll_until([&] {
        std::error_code ec;
        return std::filesystem::file_size(wav(), ec) > wanted && !ec;
    })) << program.err();
    program.send(SIGKILL);
    ASSERT_TRUE(program.wait_exit(DEADLINE).ended);

    const WavHeader h = read_wav_header(wav());
    ASSERT_TRUE(h.ok);
    EXPECT_LE(h.data_offset + h.data_size, h.file_size);
    EXPECT_GE(h.data_size, wanted);
    const WavFile w = read_wav(wav());
    ASSERT_TRUE(w.ok) << w.error;
    const Stereo s = from_interleaved(w.samples);
    EXPECT_NEAR(frequency(s.right.slice(0.5, 6 * NOTE_SECONDS)), tone_hz(4, 33), 0.5);
}

// A recording that cannot be made is named on stderr, and the machine plays
// on: the border goes on changing with the notes.
TEST_F(Tune, UnwritableRecordingIsNamedAndTheMachinePlaysOn) {
    const std::string bad = m.dir.file("no-such-dir/tune.wav");
    const Exit e = m.run("wait 10\nshot a.png\nwait 25\nshot b.png\nwait 25\nshot c.png\n", {}, {"ORVANE_WAV=" + bad});
    ASSERT_TRUE(e.with_status(0)) << m.report(e);
    EXPECT_EQ(m.err.find("orvane: cannot record sound to " + bad + ": "), 0u) << m.err;
    const Picture a = m.shot("a.png"), b = m.shot("b.png"), c = m.shot("c.png");
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    EXPECT_NE(a.at(2, 2), b.at(2, 2)) << "the border follows the notes";
    EXPECT_NE(b.at(2, 2), c.at(2, 2)) << "the border follows the notes";
}

}  // namespace
}  // namespace orvane::test
