// The emulator as a user meets it, on the project's own firmware: started in
// a scratch directory holding the ROM images, on a private X server, typed
// on through the X test extension and read back from its window's pixels.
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

// A colour as the window shows it, 0-255 a channel.
struct Rgb {
    int r = -1, g = -1, b = -1;
};

// A host palette colour on its 0-63 scale, as the window shows it: the
// server scales it to 0-255, with a little leeway for its rounding.
bool looks_like(Rgb got, int r63, int g63, int b63);
std::string to_string(Rgb c);

// The window's pixels at one moment.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    bool empty() const { return pixels.empty(); }
    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool save_png(const std::string& path) const;
};

// "Suite.Test" of the test that is running, for the names of its reports.
std::string name_of_test();

// Starts a private Xvfb once per test program; false (with the reason) when
// there is none to start.
bool private_x_server(std::string& why_not);

struct WindowSession {
    WindowSession();
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // False when the test must skip: `why_not` says why.
    bool available = false;
    std::string why_not;

    test::TempDir dir;
    std::string printer_file() const { return dir.file("printer.out"); }

    // Starts the emulator with extra environment settings ("NAME=value", or
    // "NAME" to leave it unset) and command-line arguments, and waits for
    // its window.
    bool start(const std::vector<std::string>& environment = {}, const std::vector<std::string>& arguments = {});
    Picture grab();
    // Polls the window until the check holds or the deadline passes; the
    // last picture is kept for the failure message.
    bool wait_for(const std::function<bool(const Picture&)>& check, std::chrono::milliseconds deadline = DEADLINE);
    Picture last;

    // A key held down for `hold` (a person's press is 50-100 ms). While it
    // is down, `while_down` (if given) is polled on the window; the result
    // says whether it held at some point. The key names are X key names.
    bool press(const std::string& key, std::chrono::milliseconds hold = std::chrono::milliseconds(80),
               const std::function<bool(const Picture&)>& while_down = nullptr);
    // The same with a modifier key ("Shift_L", "Alt_L" ...) held around it:
    // down a moment before the key and up a moment after it.
    bool press_with(const std::string& modifier, const std::string& key,
                    std::chrono::milliseconds hold = std::chrono::milliseconds(80));

    // Asks the program to end as the desktop does (SIGTERM).
    void terminate();
    // Waits for the program to end: its exit status, or -1 on timeout or a
    // signal.
    int wait_exit(std::chrono::milliseconds deadline = DEADLINE);
    // Presses F10 until the program ends (a person presses again when a
    // press went unseen): its exit status, or -1 when it did not end.
    int quit();
    // Ends the program at once, as the desktop's kill does: no exit hooks
    // run. True once it has gone.
    bool kill_now();
    std::string out() const;  // standard output
    std::string err() const;  // standard error
    std::string file(const std::string& path) const;

    // The last picture as a PNG beside the build, and the program's output,
    // for a failure message.
    std::string report(const std::string& name);

private:
    unsigned long find_window();
    void focus(unsigned long window);
    void key(unsigned keycode, bool down);

    void* display_ = nullptr;
    pid_t pid_ = -1;
    int status_ = -1;
};

}  // namespace orvane::e2e
