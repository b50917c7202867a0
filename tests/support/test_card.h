// The project's test card as a picture shows it, in a window at any scale
// or in a headless shot (scale 1): its CLUT, the places of its parts, the key
// map and the frame counter.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "picture.h"

namespace orvane::test {

constexpr int CARD_BORDER = 15;
constexpr int KEY_UP = 9;
constexpr int KEY_DOWN = 7;

// A pixel shows the card's CLUT entry (on the host's 0-63 scale, with the
// window's rounding allowed for).
bool card_colour_is(Rgb got, int entry);
// The test card: the border around the 256 x 192 display, the bars and the
// colour strip, each at its place; what is not, in `why`.
bool card_shown(const Picture& p, int scale, std::string* why = nullptr);
// The mode 3 picture of four bars.
bool mode3_shown(const Picture& p, int scale);
// Key map cell of row r, bit k.
Rgb key_cell(const Picture& p, int scale, int row, int bit);
// Exactly the keys given are shown down; all the others up.
bool keys_shown(const Picture& p, int scale, const std::vector<std::pair<int, int>>& down);
// The frame counter's digits, as pixels.
std::vector<int> counter_pixels(const Picture& p, int scale);

}  // namespace orvane::test
