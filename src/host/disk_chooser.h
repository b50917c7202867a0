// The file chooser of F2 and F3: Allegro's own file selector in the
// emulator's window, on the main thread, while the machine waits.
#pragma once

#include <string>

namespace orvane {

// False when the user cancels (or there is no window to show it in).
bool choose_image_file(int drive, std::string& path);

}  // namespace orvane
