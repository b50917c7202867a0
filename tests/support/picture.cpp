/*
 * Turns pictures into PNG images and back, flattening the channels into bytes in r, g, b order,
 * and formats a colour for messages.
 */
#include "picture.h"

#include <cstdio>

#include "files/png_file.h"

namespace orvane::test {

std::string to_string(Rgb c) {
    char text[40];
    std::snprintf(text, sizeof text, "(%d,%d,%d)", c.r, c.g, c.b);
    return text;
}

bool Picture::save_png(const std::string& path, std::string* error) const {
    RgbImage image{width, height, {}};
    image.rgb.reserve(pixels.size() * 3);
    // The cast keeps the low byte, so an unset channel of -1 is saved as 255.
    for (Rgb p : pixels)
        for (int channel : {p.r, p.g, p.b}) image.rgb.push_back(static_cast<uint8_t>(channel));
    return write_png(path, image, error);
}

bool Picture::load_png(const std::string& path, Picture& picture, std::string* error) {
    RgbImage image;
    // A failed read returns before `picture` is touched.
    if (!read_png(path, image, error)) return false;
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels.clear();
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) picture.pixels.push_back({image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]});
    return true;
}

}  // namespace orvane::test
