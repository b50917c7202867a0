// Pictures as PNG files, 8-bit RGB, written and read with libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// Three bytes a pixel (red, green, blue), rows from the top.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// False, with the reason in `error`, when the file cannot be written or the
// picture's size and bytes do not agree.
bool write_png(const std::string& path, const RgbImage& image, std::string* error = nullptr);

// Any PNG, as 8-bit RGB (an alpha channel is composed onto black). False,
// with the reason, for a file that is missing or not a whole PNG.
bool read_png(const std::string& path, RgbImage& image, std::string* error = nullptr);

}  // namespace orvane
