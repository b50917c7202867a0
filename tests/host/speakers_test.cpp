// The speakers on a sound device of the test's own: ALSA's file plugin,
// which writes what the device is given to a file. What the machine plays
// reaches it at its pitch and level; silenced, the device is fed silence.
//
// The plugin's device takes samples as fast as they come rather than at
// 44.1 kHz, so Allegro plays some of its buffers more than once before they
// are refilled: the pitch is read from the usual time between crossings
// (a repeat breaks only the one it falls in), the level from the peaks.
#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "child_process.h"
#include "host/display.h"
#include "polling.h"
#include "x_server.h"
#include "host/speakers.h"
#include "sound/sound.h"
#include "sound_measure.h"
#include "test_support.h"
#include "video/screen.h"

namespace orvane {
namespace {

using namespace std::chrono;

// What the device was given: Allegro hands ALSA unsigned 16-bit samples.
test::Stereo captured(const std::string& path, size_t skip_frames = 0) {
    std::ifstream in(path, std::ios::binary);
    std::vector<int16_t> s;
    uint16_t v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) s.push_back(static_cast<int16_t>(v ^ 0x8000));
    if (2 * skip_frames < s.size()) s.erase(s.begin(), s.begin() + static_cast<long>(2 * skip_frames));
    return test::from_interleaved(s);
}

size_t captured_frames(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<size_t>(in.tellg()) / 4 : 0;
}

// The median time between rising crossings, in samples.
double usual_period(const test::Channel& c) {
    const std::vector<double> at = test::rising_crossings(c);
    std::vector<double> gaps;
    for (size_t i = 1; i < at.size(); ++i) gaps.push_back(at[i] - at[i - 1]);
    if (gaps.empty()) return 0;
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2), gaps.end());
    return gaps[gaps.size() / 2];
}

double peak_to_peak(const test::Channel& c) { return test::peak_to_peak(c, c.seconds()).front(); }

// What the test measures, made in a child process: Allegro's ALSA driver
// leaves a few bytes of its own unfreed when it shuts down, which the leak
// checker of the test build would count against this test. The child ends
// without the exit hooks that run it.
struct Heard {
    bool open = false;
    char why_not[200] = {};
    double left_seconds = 0, period = 0, heard_pp = 0, rendered_pp = 0, right_rms = 0, quiet_seconds = 0;
    int sound_after_silence = 0;
};

Heard play_on_the_device() {
    Heard r;
    test::TempDir dir;
    const std::string capture = dir.file("capture.raw");
    std::ofstream(dir.file("asound.conf")) << "pcm.!default { type file slave.pcm { type null } file \"" << capture
                                           << "\" format \"raw\" }\n";
    setenv("ALSA_CONFIG_PATH", dir.file("asound.conf").c_str(), 1);
    if (display_init() != 0) {
        std::snprintf(r.why_not, sizeof r.why_not, "no graphics mode");
        return r;
    }
    const char* why_not = "";
    r.open = speakers_open(why_not);
    std::snprintf(r.why_not, sizeof r.why_not, "%s", why_not);
    if (!r.open) return r;

    // Channel 0 at 440 Hz, full amplitude on the left only.
    auto start_tone = [] {
        sound_power_on();
        for (auto [reg, value] : {std::pair{0x00, 0x0F}, {0x08, 227}, {0x10, 0x03}, {0x14, 0x01}, {0x1C, 0x01}}) {
            sound_select(0, static_cast<uint8_t>(reg));
            sound_write(0, static_cast<uint8_t>(value));
        }
    };
    start_tone();
    r.rendered_pp = peak_to_peak(test::render_from(0, 1.0).left.slice(0.3, 1.0));
    start_tone();
    // Frames at the machine's pace, at least a second's worth (the output's
    // high-pass has long settled then) and until the device has had as much.
    uint64_t frame = 0;
    auto play_until = [&](size_t frames_captured) {
        const auto deadline = steady_clock::now() + seconds(60);
        auto next = steady_clock::now();
        const uint64_t at_least = frame + 50;
        while ((frame < at_least || captured_frames(capture) < frames_captured) && steady_clock::now() < deadline) {
            const SoundBlock b = sound_render(++frame * test::FRAME_TSTATES);
            speakers_play(b.samples, b.frames);
            next += microseconds(19968);
            std::this_thread::sleep_until(next);
        }
    };
    play_until(SOUND_RATE);
    // The last quarter of a second the device had.
    const test::Stereo heard = captured(capture, captured_frames(capture) - SOUND_RATE / 4);
    r.left_seconds = heard.left.seconds();
    r.period = usual_period(heard.left);
    r.heard_pp = peak_to_peak(heard.left);
    r.right_rms = test::rms(heard.right);

    // Silenced, the device must come to be fed silence and stay so. How soon
    // is not the test's to say: the plugin's device replays buffers that were
    // filled before the silencing for as long as this thread is kept from
    // refilling them, which a loaded machine can make any length. What is
    // looked for is an unbroken quarter second of silence after the
    // silencing, with nothing but silence once it has begun.
    speakers_silence(true);
    const size_t silenced_at = captured_frames(capture);
    size_t read_to = silenced_at, run = 0;
    auto quiet_run = [&] {
        std::ifstream in(capture, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(4 * read_to));
        uint16_t pair[2];
        while (in.read(reinterpret_cast<char*>(pair), sizeof pair)) {
            ++read_to;
            const bool quiet = std::abs(static_cast<int16_t>(pair[0] ^ 0x8000)) <= 1 &&
                               std::abs(static_cast<int16_t>(pair[1] ^ 0x8000)) <= 1;
            if (quiet) {
                ++run;
            } else {
                if (run >= SOUND_RATE / 4) ++r.sound_after_silence;
                run = 0;
            }
        }
        return run;
    };
    // Well inside the parent's wait for this child.
    const auto deadline = steady_clock::now() + seconds(20);
    auto next = steady_clock::now();
    while (quiet_run() < SOUND_RATE / 2 && steady_clock::now() < deadline) {
        const SoundBlock b = sound_render(++frame * test::FRAME_TSTATES);
        speakers_play(b.samples, b.frames);
        next += microseconds(19968);
        std::this_thread::sleep_until(next);
    }
    r.quiet_seconds = static_cast<double>(run) / SOUND_RATE;
    speakers_close();
    return r;
}

TEST(Speakers, DeviceHearsThePitchAndLevelAndSilenceWhenSilenced) {
    std::string why;
    if (!test::session_x_server(&why)) GTEST_SKIP() << why;
    test::TempDir results;
    const std::string heard_file = results.file("heard");
    test::Child copy;
    ASSERT_TRUE(copy.start_copy([&] {
        const Heard heard = play_on_the_device();
        return test::write_file(heard_file, std::string(reinterpret_cast<const char*>(&heard), sizeof heard)) ? 0 : 1;
    })) << copy.why_not();
    const test::Exit end = copy.wait_exit(test::DEADLINE);
    const std::string bytes = test::read_file(heard_file);
    ASSERT_EQ(bytes.size(), sizeof(Heard)) << "the child ended without its measurements: " << test::describe(end)
                                           << "\n" << copy.err();
    Heard r;
    std::memcpy(static_cast<void*>(&r), bytes.data(), sizeof r);
    ASSERT_TRUE(r.open) << r.why_not;
    ASSERT_GT(r.left_seconds, 0.2);
    EXPECT_NEAR(SOUND_RATE / r.period, test::tone_hz(3, 227), 2.0);
    EXPECT_NEAR(r.heard_pp, r.rendered_pp, r.rendered_pp * 0.02);
    EXPECT_LT(r.right_rms, 1.0);
    EXPECT_GE(r.quiet_seconds, 0.5) << "the device was never fed half a second of silence";
    EXPECT_EQ(r.sound_after_silence, 0) << "sound came back after the device had fallen silent";
}

}  // namespace
}  // namespace orvane
