// What the emulator tells its user, in one place: a line on standard error
// ("orvane: " and the text) and, while the window can show it, the same
// text over the picture for about two seconds. Standard output keeps only
// the machine's own messages and the banner.
#pragma once

#include <string>

namespace orvane {

// Something the user did or should know while playing (a disk inserted,
// the sound muted, the machine paused).
void notice(const std::string& text);
// Something that failed, with what to do about it.
void problem(const std::string& text);

// The notice the window shows now ("" for none) and whether it changed
// since the last call: the window draws it over the picture, never into the
// machine's screen memory, and takes it away after NOTICE_SECONDS.
constexpr double NOTICE_SECONDS = 2.0;
const std::string& notice_showing(double now, bool& changed);

// Colours on a terminal, unless NO_COLOR is set to anything.
bool colour_wanted(int fd);

// The line written for a text: the prefix coloured when `colour` is set.
std::string notice_line(const std::string& text, bool failure, bool colour);

}  // namespace orvane
