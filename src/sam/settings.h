// The run's settings, as the user chose them: a command-line option over
// its environment variable over the default. parse_command_line fills them
// once at start-up, and every module reads them here rather than the
// environment, so an option and its variable can never disagree.
#pragma once

#include <string>
#include <vector>

namespace orvane {

constexpr int DEFAULT_WINDOW_SCALE = 2;
constexpr int MAX_WINDOW_SCALE = 6;

struct Settings {
    std::string rom_dir;                  // first place to look for the ROM; empty: none
    int scale = DEFAULT_WINDOW_SCALE;     // the window's size in PC screens
    bool fullscreen = false;
    bool max_speed = false;               // frames as fast as the host allows
    std::string printer = "printer.out";  // where printed bytes are appended
    std::string wav;                      // the sound's recording; empty: none
    bool sound = true;                    // false: the speakers are not opened
    std::vector<std::string> disks;       // drive 1 first
    bool headless = false;                // no window: a run in emulated time
    std::string script;                   // the headless run's; "-": standard input
};

extern Settings settings;

// A scale's text as a scale, 1 to 6; 0 when it is not a whole number in
// that range.
int parse_window_scale(const char* text);

}  // namespace orvane
