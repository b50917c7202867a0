// The recording when things go wrong: the emulator killed in the middle of
// it, and the disk filling up under it.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/wav_record.h"
#include "child_process.h"
#include "polling.h"
#include "test_support.h"
#include "wav_read.h"

namespace orvane {
namespace {

constexpr size_t BLOCK = 881;  // about a frame

// Frame i: left and right tell its place apart.
std::vector<int16_t> block(size_t n) {
    std::vector<int16_t> s;
    for (size_t i = n * BLOCK; i < (n + 1) * BLOCK; ++i) {
        s.push_back(static_cast<int16_t>(i % 32749));
        s.push_back(static_cast<int16_t>(-static_cast<int>(i % 32719)));
    }
    return s;
}

bool matches_blocks(const test::WavFile& w) {
    for (size_t n = 0; n * BLOCK < w.frames(); ++n) {
        const std::vector<int16_t> b = block(n);
        const size_t frames = std::min(BLOCK, w.frames() - n * BLOCK);
        if (!std::equal(b.begin(), b.begin() + static_cast<long>(2 * frames), w.samples.begin() + static_cast<long>(2 * n * BLOCK)))
            return false;
    }
    return true;
}

// The header as a strict player reads it tells at least `frames` of data,
// and no more than there really is (a write cut short may leave a little
// more behind it).
void expect_true_header(const std::string& path, size_t frames) {
    const test::WavHeader h = test::read_wav_header(path);
    ASSERT_TRUE(h.ok);
    EXPECT_GE(h.data_size, frames * 4);
    EXPECT_LE(h.data_offset + h.data_size, h.file_size);
    EXPECT_EQ(h.riff_size, h.data_offset + h.data_size - 8);
}

// The writer is killed wherever it happens to be, while it writes as fast
// as it can: what it had written before is there and plays.
TEST(WavFaults, KilledWriterLeavesAPlayableFile) {
    test::TempDir dir;
    const std::string path = dir.file("killed.wav");
    test::Child writer;
    ASSERT_TRUE(writer.start_copy([&] {
        if (!wav_open(path.c_str())) return 1;
        if (!wav_open(path.c_str())) return 1;
        for (size_t n = 0;; ++n) {
            const std::vector<int16_t> b = block(n % 4096);
            wav_write(b.data(), BLOCK);
            if (n % 4096 == 4095) wav_open(path.c_str());  // stays small
        }
    })) << writer.why_not();
    // Killed once it has written a few hundred frames' worth.
    test::poll_until(
        [&] {
            std::error_code ec;
            const auto n = std::filesystem::file_size(path, ec);
            return (!ec && n >= 300 * BLOCK * 4) || !writer.running();
        },
        test::DEADLINE, std::chrono::milliseconds(1));
    const test::Exit end = writer.stop(SIGKILL);
    ASSERT_EQ(end.signal, SIGKILL) << "the writer ended by itself: " << test::describe(end) << writer.err();
    expect_true_header(path, 200 * BLOCK);
    const test::WavFile w = test::read_wav(path);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.channels, 2);
    EXPECT_GE(w.frames(), 200 * BLOCK);
    EXPECT_TRUE(matches_blocks(w));
}

// A file that may not grow past 200,000 bytes (a full disk, a quota): the
// recording stops with one line naming the file and the system's reason, and the file keeps what
// was written until then, whole and playable.
TEST(WavFaults, FullDiskEndsTheRecordingWithOneLine) {
    test::TempDir dir;
    const std::string path = dir.file("full.wav");
    const test::ChildRun r = test::run_in_child(
        [&] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{200000, 200000};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
            if (!wav_open(path.c_str())) return 3;
            for (size_t n = 0; n < 1000; ++n) {
                const std::vector<int16_t> b = block(n);
                wav_write(b.data(), BLOCK);
                if (!wav_recording()) return 0;
            }
            return 4;
        },
        false, 60);
    ASSERT_EQ(r.result, 0) << r.output;
    EXPECT_EQ(r.output, "orvane: sound recording to " + path +
                            " stopped: File too large; the machine runs on without recording\n");
    const test::WavFile w = test::read_wav(path);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_GT(w.frames(), 40000u);
    EXPECT_LE(w.frames() * 4, 200000u);
    expect_true_header(path, w.frames());
    EXPECT_TRUE(matches_blocks(w));
}

}  // namespace
}  // namespace orvane
