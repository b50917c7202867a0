// The end of the run when the X display goes away (the server stops, the
// desktop session ends). Xlib's own answer is to call exit(1) from whichever
// thread noticed, usually Allegro's background thread: the exit hooks then
// free the pages while the processor still runs on the main thread, and the
// status reads as "not enough memory". Instead the program says what
// happened on standard error and ends at once with DISPLAY_LOST_STATUS.
#pragma once

namespace orvane {

constexpr int DISPLAY_LOST_STATUS = 4;

// Takes over Xlib's handler of a broken connection; harmless to call again.
void watch_display_connection();

}  // namespace orvane
