// PNG files through libpng: pictures read back exactly as written, and files
// that cannot be written or are not a whole PNG refused with a reason.
#include <gtest/gtest.h>

#include <string>

#include "files/png_file.h"
#include "test_support.h"

namespace orvane {
namespace {

// A picture whose every byte depends on its place, so that a swapped
// channel, row or column shows.
RgbImage pattern(int width, int height) {
    RgbImage image{width, height, {}};
    // Bytes go in row by row, three to a pixel, and each sum is cut to its low 8 bits. Pixel (1,
    // 0) gives 7, 108, 209 and pixel (0, 1) gives 13, 114, 215, so neighbours and channels differ.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) image.rgb.push_back(static_cast<uint8_t>(x * 7 + y * 13 + c * 101));
    return image;
}

struct SizeCase {
    int width, height;
};

class PngRoundTrip : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PngRoundTrip, ReadsBackWhatWasWritten) {
    test::TempDir dir;
    const RgbImage written = pattern(GetParam().width, GetParam().height);
    std::string error;
    // Stops the test here on failure, since there would be no file worth reading back.
    ASSERT_TRUE(write_png(dir.file("p.png"), written, &error)) << error;
    RgbImage read;
    ASSERT_TRUE(read_png(dir.file("p.png"), read, &error)) << error;
    EXPECT_EQ(read.width, written.width);
    EXPECT_EQ(read.height, written.height);
    EXPECT_TRUE(read.rgb == written.rgb);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngRoundTrip,
                         ::testing::Values(SizeCase{1, 1}, SizeCase{3, 5}, SizeCase{320, 200}, SizeCase{1920, 1200}),
                         [](const auto& info) {
                             // The name becomes part of the test's name, where GoogleTest takes
                             // only letters, digits and underscores, and it must be unique: 320 by
                             // 200 gives "320x200".
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(PngWrite, RefusesWithTheReason) {
    test::TempDir dir;
    std::string error;
    EXPECT_FALSE(write_png(dir.file("no/such/dir/p.png"), pattern(4, 4), &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    // A 4 by 4 picture needs 48 bytes; with 47 the size and the data disagree.
    RgbImage short_of_bytes = pattern(4, 4);
    short_of_bytes.rgb.pop_back();
    EXPECT_FALSE(write_png(dir.file("short.png"), short_of_bytes, &error));
    EXPECT_FALSE(write_png(dir.file("empty.png"), RgbImage{}, &error));
}

TEST(PngRead, RefusesWhatIsNotAWholePng) {
    test::TempDir dir;
    ASSERT_TRUE(write_png(dir.file("whole.png"), pattern(64, 64)));
    const std::string whole = test::read_file(dir.file("whole.png"));
    // The first half still has the PNG signature and header, so the refusal must come from the
    // data breaking off, while text.png already fails at the signature.
    ASSERT_TRUE(test::write_file(dir.file("half.png"), whole.substr(0, whole.size() / 2)));
    ASSERT_TRUE(test::write_file(dir.file("text.png"), "not a picture\n"));
    for (const char* name : {"missing.png", "half.png", "text.png"}) {
        // Picture and error are new for each file, so an earlier file's message cannot pass for
        // this one's.
        RgbImage image;
        std::string error;
        EXPECT_FALSE(read_png(dir.file(name), image, &error)) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace orvane
