// The latest notice over the window's picture, for about two seconds: a bar
// along the window's bottom edge in the window's own pixels, drawn on top of
// what the machine shows, never into its screen memory. When the notice
// goes, what it covered is drawn again from the picture.
#pragma once

namespace orvane {

// Once a frame, after the picture is drawn; `now` on the monotonic clock,
// in seconds.
void notice_overlay_frame(double now);
double notice_clock();

}  // namespace orvane
