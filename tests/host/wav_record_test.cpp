// The recording: a 44.1 kHz stereo 16-bit WAV that reads back as written,
// and a file that cannot be written, which is named in one line on stderr
// and records nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/wav_record.h"
#include "test_support.h"
#include "wav_read.h"

namespace orvane {
namespace {

// Samples that tell their own place apart: left and right differ, and no
// block repeats another.
std::vector<int16_t> pattern(size_t first, size_t frames) {
    std::vector<int16_t> s;
    for (size_t i = first; i < first + frames; ++i) {
        s.push_back(static_cast<int16_t>((i * 7919) % 65536 - 32768));
        s.push_back(static_cast<int16_t>(32767 - static_cast<int>(i % 30011)));
    }
    return s;
}

TEST(WavRecord, ReadsBackAsWrittenInBlocksOfAnySize) {
    test::TempDir dir;
    const std::string path = dir.file("out.wav");
    ASSERT_TRUE(wav_open(path.c_str()));
    size_t at = 0;
    for (size_t frames : {880u, 881u, 0u, 1u, 8192u, 4000u}) {
        const std::vector<int16_t> block = pattern(at, frames);
        wav_write(block.data(), frames);
        at += frames;
    }
    wav_close();
    EXPECT_FALSE(wav_recording());
    const test::WavFile w = test::read_wav(path);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ(w.frames(), at);
    EXPECT_TRUE(w.samples == pattern(0, at));
}

// A second recording replaces the file rather than adding to it.
TEST(WavRecord, OpeningAgainStartsAFreshFile) {
    test::TempDir dir;
    const std::string path = dir.file("again.wav");
    for (size_t frames : {5000u, 300u}) {
        ASSERT_TRUE(wav_open(path.c_str()));
        const std::vector<int16_t> block = pattern(0, frames);
        wav_write(block.data(), frames);
        wav_close();
        EXPECT_EQ(test::read_wav(path).frames(), frames);
    }
}

TEST(WavRecord, UnwritableFileIsNamedOnceAndNothingIsRecorded) {
    test::TempDir dir;
    for (const std::string& path : {dir.file("no/such/dir/out.wav"), dir.path, std::string("/dev/full")}) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(wav_open(path.c_str())) << path;
        const std::vector<int16_t> block = pattern(0, 100);
        wav_write(block.data(), 100);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(wav_recording()) << path;
        EXPECT_EQ(err.find("orvane: cannot record sound to " + path + ": "), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    }
}

}  // namespace
}  // namespace orvane
