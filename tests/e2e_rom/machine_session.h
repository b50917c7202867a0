// The emulator as a user meets it: started in a scratch directory that holds
// the ROM images, on a private X server, typed on through the X test
// extension, and read back from the pixels of its window.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace orvane::e2e {

using Clock = std::chrono::steady_clock;

// Generous: the tests run the sanitizer build, often on a loaded machine.
constexpr auto DEADLINE = std::chrono::seconds(60);

// The picture of the window at the PC screen's own size (320 x 200), each
// pixel 0xRRGGBB; empty when the window could not be read.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool empty() const { return pixels.empty(); }
    bool save_png(const std::string& path) const;
};

// A line of text found in the machine's display: its top pixel row in the
// 256 x 192 display and its 32 characters, read through the ROM's font.
struct TextLine {
    int y;
    std::string text;
};

// The text of the display, for each pixel row where a line of characters
// begins. Cells that match no character of the font read as '\x1A';
// ink is whatever differs from the display's most common colour.
std::vector<TextLine> read_text(const Picture& picture);
std::string describe(const std::vector<TextLine>& lines);

class MachineSession {
public:
    // Where the ROM images are not at hand, `available` is false and
    // `why_not` says why; the test skips.
    MachineSession();
    ~MachineSession();
    MachineSession(const MachineSession&) = delete;
    MachineSession& operator=(const MachineSession&) = delete;

    bool available = false;
    std::string why_not;

    test::TempDir dir;
    std::string printer_file() const { return dir.file("printer.out"); }

    // Starts the emulator in the scratch directory and waits for its window.
    bool start();
    // The picture of the window now.
    Picture grab();
    // Polls the window until the check holds or the deadline passes; the
    // last picture is kept for the failure message.
    bool wait_for(const std::function<bool(const Picture&)>& check, std::chrono::seconds deadline = DEADLINE);
    bool wait_for_text(const std::string& wanted, std::chrono::seconds deadline = DEADLINE);
    Picture last;
    // The last picture's text and a PNG of it beside the test's files, for a
    // failure message.
    std::string report(const std::string& name);

    // A key held down for a while, as a person presses it. The names are X
    // key names ("F1", "Return", "Alt_L" ...).
    void press(const std::string& key, bool with_shift = false);
    // Types text on a US PC layout, with the PC's own Shift where the
    // character needs it; '\n' is Enter.
    void type(const std::string& text);

    // Waits for the emulator to end; its exit status, or -1 on timeout or
    // when it was killed.
    int wait_exit(std::chrono::seconds deadline = DEADLINE);
    std::string output() const;  // what it printed (stdout and stderr)

private:
    unsigned long find_window();
    void focus();
    void key(unsigned keycode, bool down);

    void* display_ = nullptr;
    pid_t pid_ = -1;
    int status_ = -1;
};

}  // namespace orvane::e2e
