/*
 * Converts between RgbImage and PNG files through libpng's simplified interface. Both directions
 * take the reason for a failure from the png_image structure and pass it out through one helper,
 * which accepts a null `error`.
 */
#include "files/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvane {

namespace {

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

bool write_png(const std::string& path, const RgbImage& image, std::string* error) {
    // libpng is given no buffer length, so this test keeps it from reading past the end: 2 x 2
    // pixels need exactly 12 bytes. The signs are tested first, since a negative size would become
    // huge in the cast.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3)
        return fail(error, "the picture's size does not match its bytes");
    // The file is opened here rather than by libpng, so that a failure to
    // open it names the system's reason.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return fail(error, path + ": " + std::strerror(errno));
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    const bool written = png_image_write_to_stdio(&png, file, 0, image.rgb.data(), 0, nullptr) != 0;
    const std::string message = png.message;
    png_image_free(&png);
    // fclose writes out what is still buffered, so a full disk may show only here.
    const bool closed = std::fclose(file) == 0;
    if (!written) return fail(error, path + ": " + message);
    if (!closed) return fail(error, path + ": " + std::strerror(errno));
    return true;
}

bool read_png(const std::string& path, RgbImage& image, std::string* error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        const std::string message = png.message;
        png_image_free(&png);
        return fail(error, path + ": " + message);
    }
    // Must be set between the two libpng calls: PNG_IMAGE_SIZE and the final conversion both
    // depend on it.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    const png_color black{0, 0, 0};
    if (!png_image_finish_read(&png, &black, rgb.data(), 0, nullptr)) {
        const std::string message = png.message;
        png_image_free(&png);
        return fail(error, path + ": " + message);
    }
    // The caller's image is changed only from here on, so a failed read leaves it as it was.
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb = std::move(rgb);
    return true;
}

}  // namespace orvane
