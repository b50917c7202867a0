/*
 * Names a screenshot after the local time and writes it as a PNG. save_screenshot passes
 * screenshot_name a test for existing files, renders the picture at the current display scale and
 * reports the outcome either way.
 */
#include "host/screenshot.h"

#include <sys/stat.h>

#include "files/notice.h"
#include "files/png_file.h"
#include "host/display.h"
#include "video/screen.h"

namespace orvane {

std::string screenshot_name(std::time_t when, const std::function<bool(const std::string&)>& taken) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = std::string("orvane-") + stamp;
    std::string name = base + ".png";
    // Counting starts at 2 because the bare name is the first shot.
    for (int n = 2; taken(name); ++n) name = base + "-" + std::to_string(n) + ".png";
    return name;
}

bool save_screenshot() {
    const std::string name = screenshot_name(std::time(nullptr), [](const std::string& path) {
        struct stat st {};
        // lstat does not follow links, so even a dangling symlink counts as taken.
        return lstat(path.c_str(), &st) == 0;
    });
    const int scale = display_scale;
    const RgbImage image{PC_SCREEN_W * scale, PC_SCREEN_H * scale, picture_rgb(scale)};
    std::string error;
    const bool written = write_png(name, image, &error);
    if (written)
        notice("screenshot saved as " + name);
    else
        problem("no screenshot: " + error);
    return written;
}

}  // namespace orvane
