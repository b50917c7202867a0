// F5: the window's picture, pixel for pixel at the scale it is shown at, saved
// as a PNG in the directory the emulator runs in.
#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace orvane {

// "orvane-YYYYMMDD-HHMMSS.png" for the local time `when`; when a file of that
// name is there already (a second shot within the same second), the first of
// "...-2.png", "...-3.png" and on that is not, so no shot replaces another.
std::string screenshot_name(std::time_t when, const std::function<bool(const std::string&)>& taken);

// Saves the shot; one line on stderr names the file, or says why there is
// none. False when it was not written.
bool save_screenshot();

}  // namespace orvane
