// One-line notices to the user (F4's speed, F6's mute, ...): every one goes
// through here, so there is one place that decides where they are shown.
#pragma once

namespace orvane {

// "orvane: <text>" on a line of its own on stderr.
void notice(const char* text);

}  // namespace orvane
