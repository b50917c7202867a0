// The emulator as a user meets it: started in a scratch directory holding
// the ROM images, in the window of the test program's private X server,
// typed on through the X test extension and read back from its window's
// pixels.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "picture.h"
#include "polling.h"
#include "test_support.h"
#include "x_client.h"

namespace orvane::test {

// The built emulator, and the directories of ROM images it can run on.
std::string emulator_program();
std::string project_firmware_dir();  // the test card, built with the program
std::string machine_rom_dir();       // the machine's own ROM, when it is at hand
bool machine_rom_at_hand();

// The emulator started in `dir` on ROM images of a test's own, ROM 0 made of
// `rom0_code` and zeros, ROM 1 of zeros, on the X display named, with extra
// environment settings.
bool start_emulator(Child& program, const TempDir& dir, const std::string& rom0_code, const std::string& display,
                    const std::vector<std::string>& environment = {});
// Polls the display, each time with a connection of its own that is closed
// again, until the emulator's window is there; false when the program ends
// first or the deadline passes.
bool wait_for_window(const std::string& display, Child& program, std::chrono::milliseconds deadline = DEADLINE);

// A host palette colour on its 0-63 scale, as the window shows it: the
// server scales it to 0-255, with a little leeway for its rounding.
bool looks_like(Rgb got, int r63, int g63, int b63);

class WindowSession {
public:
    // The ROM images are copied from `rom_dir` into the session's
    // directory. The program and the images are expected to be there: their
    // absence fails start(), while a missing X server makes the test skip.
    explicit WindowSession(const std::string& rom_dir);
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // False when the test must skip: `why_not` says why.
    bool available = false;
    std::string why_not;

    TempDir dir;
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

    // Each key press first gives the window the focus, as a click on it
    // would, until this is called: from then on the pointer stays in the
    // screen's far corner, off a window at the top left, and keys reach the
    // emulator only where it keeps the focus itself (no window manager gives
    // it back).
    void stop_focusing();
    // A key held down for `hold` (a person's press is 50-100 ms). While it
    // is down, `while_down` (if given) is polled on the window, and the
    // result says whether it held at some point; without it, whether the key
    // was sent. The key names are X key names.
    bool press(const std::string& key, std::chrono::milliseconds hold = std::chrono::milliseconds(80),
               const std::function<bool(const Picture&)>& while_down = nullptr);
    // The same with a modifier key ("Shift_L", "Alt_L" ...) held around it:
    // down a moment before the key and up a moment after it.
    bool press_with(const std::string& modifier, const std::string& key,
                    std::chrono::milliseconds hold = std::chrono::milliseconds(80));
    // Types text as a person does, with the keys of a US PC layout (Shift
    // where the character needs it; '\n' is Return): each key held a while,
    // with a pause before the next, so that a program scanning the keyboard
    // at 50 Hz sees every press and release.
    void type(const std::string& text);

    // Asks the program to end as the desktop does (SIGTERM).
    void terminate() { program_.send(SIGTERM); }
    // Presses F10 until the program ends (a person presses again when a
    // press went unseen): its exit status, or -1 when it did not end.
    int quit();
    // Ends the program at once, as the desktop's kill does: no exit hooks
    // run. True once it has gone.
    bool kill_now();
    // Waits for the program to end: its exit status, or -1 on timeout or a
    // signal.
    int wait_exit(std::chrono::milliseconds deadline = DEADLINE);
    std::string out() const { return program_.out(); }
    std::string err() const { return program_.err(); }
    std::string file(const std::string& path) const { return read_file(path); }

    // The last picture as a PNG beside the build, and the program's output,
    // for a failure message.
    std::string report(const std::string& name);

    // The emulator's window (the one of the whole screen when it has that),
    // or 0.
    unsigned long window();

private:
    bool focus_each_key_ = true;
    XClient x_;
    Child program_;
};

// The full name of the running test, for the names of failure pictures.
std::string name_of_test();

}  // namespace orvane::test
