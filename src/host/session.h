// The desktop's ways of asking the program to end (the window's close
// button, SIGINT, SIGTERM) all become the quit event, as F10 does, so the
// exit hooks run and the terminal is left clean.
#pragma once

namespace orvane {

void install_quit_requests();
void remove_quit_requests();

}  // namespace orvane
