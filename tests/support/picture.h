// A picture of a window, a channel 0-255, as tests compare and save it.
#pragma once

#include <string>
#include <vector>

namespace orvane::test {

struct Rgb {
    int r = -1, g = -1, b = -1;
    bool operator==(const Rgb&) const = default;
};
std::string to_string(Rgb c);

struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    bool empty() const { return pixels.empty(); }
    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool operator==(const Picture&) const = default;

    // As a PNG; false with the reason.
    bool save_png(const std::string& path, std::string* error = nullptr) const;
    static bool load_png(const std::string& path, Picture& picture, std::string* error = nullptr);
};

}  // namespace orvane::test
