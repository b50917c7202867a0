/*
 * Samples a window picture one PC pixel at a time and judges what the machine shows. read_text
 * sorts the samples into paper and ink and matches 8 x 8 cells against the ROM font, and the text
 * checks search the lines it returns. The border and rainbow checks skip the text and compare
 * sampled pixels with expected colours. Each check reads its picture from scratch; only the font
 * table is kept between calls.
 */
#include "machine_screen.h"

#include <array>
#include <cstring>
#include <map>
#include <sstream>
#include <unordered_map>

#include <gtest/gtest.h>

#include "rom_font.h"
#include "video/palette.h"
#include "video/pixels.h"

namespace orvane::test {

namespace {

using Cell = std::array<uint8_t, 8>;

// Built on the first call and kept. If two glyphs have the same eight rows, the later one in
// rom_font is the character reported.
const std::map<Cell, char>& font_map() {
    static const std::map<Cell, char> map = [] {
        std::map<Cell, char> m;
        for (const Glyph& g : rom_font) {
            Cell cell;
            std::memcpy(cell.data(), g.rows, 8);
            m[cell] = g.c;
        }
        return m;
    }();
    return map;
}

int packed(Rgb c) { return (c.r << 16) | (c.g << 8) | c.b; }

}  // namespace

// Takes the middle of the pixel's scale x scale block, away from its edges: at scale 3, x 10 reads
// window column 31. The picture must hold that point, as Picture::at checks no bounds.
Rgb pc_pixel(const Picture& picture, int x, int y) {
    const int scale = picture.width / PC_SCREEN_W;
    return picture.at(x * scale + scale / 2, y * scale + scale / 2);
}

std::vector<TextLine> read_text(const Picture& picture) {
    std::vector<TextLine> lines;
    // A narrower picture would give pc_pixel a scale of 0.
    if (picture.empty() || picture.width < PC_SCREEN_W) return lines;
    std::vector<int> display(DISPLAY_W * DISPLAY_H);
    std::unordered_map<int, int> counts;
    for (int y = 0; y < DISPLAY_H; ++y)
        for (int x = 0; x < DISPLAY_W; ++x) {
            const int c = packed(pc_pixel(picture, WINDOW_X + x, WINDOW_Y + y));
            display[y * DISPLAY_W + x] = c;
            ++counts[c];
        }
    // Paper is the colour with the highest count, so ink must cover less of the display than paper
    // does. Starting `most` at -1 lets the first colour win.
    int paper = 0, most = -1;
    for (auto [colour, n] : counts)
        if (n > most) {
            most = n;
            paper = colour;
        }
    const auto& font = font_map();
    for (int y = 0; y + 8 <= DISPLAY_H; ++y) {
        std::string text;
        bool any = false;
        for (int col = 0; col < DISPLAY_W / 8; ++col) {
            Cell cell{};
            for (int r = 0; r < 8; ++r)
                for (int b = 0; b < 8; ++b)
                    if (display[(y + r) * DISPLAY_W + col * 8 + b] != paper)
                        cell[r] = static_cast<uint8_t>(cell[r] | (0x80 >> b));
            // The match is exact, so one stray pixel turns a character into '\x1A'.
            auto it = font.find(cell);
            const char c = it == font.end() ? '\x1A' : it->second;
            text += c;
            // Marks that fit a cell at many heights say nothing alone.
            if (!std::strchr(" \x1A.,-_'`", c)) any = true;
        }
        if (any) {
            while (!text.empty() && text.back() == ' ') text.pop_back();
            // Only trailing spaces go; leading ones stay, so an index into the text is still a
            // character column.
            lines.push_back({y, text});
        }
    }
    return lines;
}

std::string describe(const std::vector<TextLine>& lines) {
    std::ostringstream out;
    out << "text on the screen:";
    if (lines.empty()) out << " (none)";
    for (const TextLine& l : lines) {
        std::string shown = l.text;
        for (char& c : shown)
            if (c == '\x1A') c = '~';
        out << "\n  row " << l.y << ": \"" << shown << "\"";
    }
    return out.str();
}

// Matches any part of a line. An empty `wanted` matches once any line is found, but not on a blank
// display.
bool has_line(const Picture& picture, const std::string& wanted) {
    for (const TextLine& l : read_text(picture))
        if (l.text.find(wanted) != std::string::npos) return true;
    return false;
}

bool border_is(const Picture& picture, int r63, int g63, int b63) {
    // Points of the border all around the display, on the 320 x 200 PC
    // screen.
    constexpr int points[][2] = {{2, 2}, {16, 100}, {303, 100}, {160, 1}, {160, 198}, {317, 197}};
    for (const auto& xy : points)
        if (!looks_like(pc_pixel(picture, xy[0], xy[1]), r63, g63, b63)) return false;
    return true;
}

// The company name and the machine line may come from different rows, so each is gathered on its
// own. Matching "Coup" leaves open how the character after it reads.
bool copyright_lines(const Picture& picture) {
    bool company = false, machine = false;
    for (const TextLine& l : read_text(picture)) {
        if (l.y < 160) continue;
        company |= l.text.find("MILES GORDON TECHNOLOGY plc") != std::string::npos;
        machine |= l.text.find("1990  SAM Coup") != std::string::npos && l.text.find("512K") != std::string::npos;
    }
    return company && machine;
}

void expect_only_copyright_lines(const std::vector<TextLine>& lines) {
    // The assertion ends this function on a wrong count, before lines[0] and lines[1] are indexed;
    // the caller carries on.
    ASSERT_EQ(lines.size(), 2u) << describe(lines);
    EXPECT_EQ(lines[0].y, 174);
    EXPECT_EQ(lines[0].text, "   MILES GORDON TECHNOLOGY plc");
    EXPECT_EQ(lines[1].y, 183);
    EXPECT_NE(lines[1].text.find("1990  SAM Coup"), std::string::npos) << lines[1].text;
    EXPECT_NE(lines[1].text.find("512K"), std::string::npos) << lines[1].text;
}

uint8_t rainbow_colour(int y) {
    // BASIC's first palette, entries 1-15.
    constexpr uint8_t colours[16] = {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x78,
                                     0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x7F};
    return y >= 1 && y <= 165 ? colours[(y - 1) / 11 + 1] : 0;
}

bool rainbow_shown(const Picture& picture) {
    for (int row = 0; row < PC_SCREEN_H; ++row) {
        // Subtracting WINDOW_Y turns a PC screen row into a display line, negative above the
        // display, where the colour is black.
        const uint32_t c = sam_rgb(rainbow_colour(row - WINDOW_Y));
        const Rgb want{red_of(c), green_of(c), blue_of(c)};
        for (int x : {2, PC_SCREEN_W - 3})
            if (!(pc_pixel(picture, x, row) == want)) return false;
    }
    return true;
}

bool copyright_screen(const Picture& picture) { return copyright_lines(picture) && rainbow_shown(picture); }

bool wait_for_text(WindowSession& session, const std::string& wanted) {
    return session.wait_for([&](const Picture& p) { return has_line(p, wanted); });
}

std::string report(WindowSession& session, const std::string& name) {
    return describe(read_text(session.last)) + "\n" + session.report(name);
}

}  // namespace orvane::test
