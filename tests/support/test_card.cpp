#include "test_card.h"

#include "window_session.h"

namespace orvane::test {

namespace {

// The firmware's CLUT, on the host's 0-63 scale.
struct Colour {
    int r, g, b;
};
constexpr Colour clut[16] = {
    {0, 0, 0},   {0, 0, 48},   {48, 0, 0},   {56, 56, 56}, {48, 0, 48}, {0, 48, 0},   {0, 48, 48}, {48, 48, 0},
    {8, 8, 8},   {32, 32, 32}, {0, 0, 32},   {32, 0, 0},   {0, 32, 0},  {56, 24, 8},  {8, 56, 8},  {8, 8, 56},
};
constexpr int BORDER = CARD_BORDER;
// The eight bars of the card, left to right, and the four of the mode 3
// picture.
constexpr int card_bars[8] = {3, 7, 6, 5, 4, 2, 1, 0};
constexpr int mode3_bars[4] = {0, 1, 2, 3};

// Places on the 320 x 200 PC screen; the machine's display is at (32, 4).
constexpr int DX = 32, DY = 4;

bool is(Rgb got, int entry) { return card_colour_is(got, entry); }

// A pixel of the PC screen: every window pixel of its scale x scale block
// must show it, so the picture sits exactly at its place.
struct Probe {
    int scale;
    const Picture& p;
    bool block_is(int x, int y, int entry, std::string* why = nullptr) const {
        for (int wy : {y * scale, y * scale + scale - 1})
            for (int wx : {x * scale, x * scale + scale - 1})
                if (wx >= p.width || wy >= p.height || !is(p.at(wx, wy), entry)) {
                    if (why)
                        *why += "PC pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                                (wx < p.width && wy < p.height ? to_string(p.at(wx, wy)) : "outside") +
                                ", not CLUT " + std::to_string(entry) + "\n";
                    return false;
                }
        return true;
    }
};

}  // namespace

bool card_colour_is(Rgb got, int entry) { return looks_like(got, clut[entry].r, clut[entry].g, clut[entry].b); }

// The test card in the window: the border around the 256 x 192 display, the
// bars and the colour strip, each at its place.
bool card_shown(const Picture& p, int scale, std::string* why) {
    if (p.width != 320 * scale || p.height != 200 * scale) {
        if (why) *why += "window " + std::to_string(p.width) + "x" + std::to_string(p.height) + "\n";
        return false;
    }
    Probe at{scale, p};
    bool ok = true;
    const int border_points[][2] = {{0, 0}, {31, 100}, {288, 100}, {319, 199}, {160, 3}, {160, 196}, {31, 3}};
    for (auto& b : border_points) ok &= at.block_is(b[0], b[1], BORDER, why);
    for (int i = 0; i < 8; ++i) ok &= at.block_is(DX + 16 + 32 * i, DY + 48, card_bars[i], why);
    for (int e = 0; e < 16; ++e) ok &= at.block_is(DX + 8 + 16 * e, DY + 90, e, why);
    // The display's edges: bars from x 32 to 287, the first one from line 16.
    ok &= at.block_is(DX, DY + 16, card_bars[0], why) && at.block_is(DX - 1, DY + 16, BORDER, why);
    ok &= at.block_is(DX + 255, DY + 16, card_bars[7], why) && at.block_is(DX + 256, DY + 16, BORDER, why);
    ok &= at.block_is(DX + 16, DY + 15, 0, why) && at.block_is(DX + 16, DY - 1, BORDER, why);
    ok &= at.block_is(DX + 250, DY + 191, 0, why) && at.block_is(DX + 250, DY + 192, BORDER, why);
    return ok;
}

bool mode3_shown(const Picture& p, int scale) {
    Probe at{scale, p};
    bool ok = at.block_is(0, 0, BORDER) && at.block_is(DX - 1, 100, BORDER);
    for (int i = 0; i < 4; ++i) ok &= at.block_is(DX + 32 + 64 * i, DY + 88, mode3_bars[i]);
    return ok;
}

// The key map: row r, bit k is a cell at (96 + 16k, 124 + 6r) of the display.
Rgb key_cell(const Picture& p, int scale, int row, int bit) {
    return p.at((DX + 96 + 16 * bit + 6) * scale, (DY + 124 + 6 * row + 2) * scale);
}

// Exactly the keys given are shown down; all the others up.
bool keys_shown(const Picture& p, int scale, const std::vector<std::pair<int, int>>& down) {
    for (int row = 0; row < 9; ++row)
        for (int bit = 0; bit < (row == 8 ? 5 : 8); ++bit) {
            bool want_down = false;
            for (auto [r, b] : down) want_down |= r == row && b == bit;
            if (!is(key_cell(p, scale, row, bit), want_down ? KEY_DOWN : KEY_UP)) return false;
        }
    return true;
}

// The frame counter's digits, as pixels.
std::vector<int> counter_pixels(const Picture& p, int scale) {
    std::vector<int> v;
    for (int y = DY + 100; y < DY + 108; ++y)
        for (int x = DX + 64; x < DX + 104; ++x) v.push_back(p.at(x * scale, y * scale).g);
    return v;
}

}  // namespace orvane::test
