/*
 * Runs the emulator as a child process on a private X server, types on it with faked key events
 * and reads its window back as pixels. The constructor brings up the server, opens the display and
 * copies the ROM images into a scratch directory; start() forks the program there and waits for
 * its window. grab() looks the window up afresh at each call and feeds wait_for() and press(),
 * which leave their latest picture in `last` for report(). `pid_` and `status_` record whether the
 * child still runs: `status_` stays at -1 until the child has been reaped, then holds the raw wait
 * status, which the signalling and waiting methods test first.
 */
#include "window_session.h"

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "png_write.h"
#include "xvfb_server.h"

namespace orvane::e2e {

using namespace std::chrono;

namespace {

constexpr auto POLL = milliseconds(20);

// The header keeps the connection as a void*, so it needs no Xlib include; this turns it back.
Display* dpy(void* d) { return static_cast<Display*>(d); }

// The window goes and comes back with every graphics mode the emulator sets
// (at start-up and at each reset): a request on a window that has just gone
// must not end the test.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// An empty source also gives false: inserting a buffer that yields no characters sets failbit on
// `out`.
bool copy_file(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return in && out.good();
}

// At file scope because an atexit handler takes no arguments and must reach the server some other
// way.
test::XvfbServer xvfb;

void stop_xvfb() { xvfb.stop(); }

// Moves the mask down to bit 0, then scales the field to 0-255. With mask 0xF800 the shift is 11
// and the mask becomes 31, so a field of 16 gives 16 * 255 / 31 = 131 and a field of 31 gives 255.
int channel(unsigned long pixel, unsigned long mask) {
    // A zero mask has no low bit to find, so the loop below would never end.
    if (!mask) return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return static_cast<int>(((pixel >> shift) & mask) * 255 / mask);
}

}  // namespace

bool looks_like(Rgb got, int r63, int g63, int b63) {
    auto near = [](int got, int v63) {
        // For v63 = 56 this is 56 * 255 / 63 = 226 after truncation, so 222 to 230 pass.
        const int want = v63 * 255 / 63;
        return got >= want - 4 && got <= want + 4;
    };
    return near(got.r, r63) && near(got.g, g63) && near(got.b, b63);
}

std::string to_string(Rgb c) {
    char text[40];
    std::snprintf(text, sizeof text, "(%d,%d,%d)", c.r, c.g, c.b);
    return text;
}

bool Picture::save_png(const std::string& path) const {
    // Three bytes a pixel, in the row by row order of `pixels`. grab() yields channels of 0-255,
    // so the casts below lose nothing from its pictures.
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (Rgb p : pixels) {
        rgb.push_back(static_cast<uint8_t>(p.r));
        rgb.push_back(static_cast<uint8_t>(p.g));
        rgb.push_back(static_cast<uint8_t>(p.b));
    }
    return png::write_rgb(path, width, height, rgb);
}

// Keys are typed into the server, so it is always a private one, never the
// desktop of whoever runs the tests. It is large enough for a window at
// scale 3.
bool private_x_server(std::string& why_not) {
    // The outcome is kept for the whole process: later calls return the first answer and its
    // reason without trying again.
    static int state = 0;  // 0 not tried, 1 running, -1 none
    static std::string reason;
    if (state != 0) {
        why_not = reason;
        return state > 0;
    }
    // Set before the attempts, so that each early return below leaves the failure remembered.
    state = -1;
    reason = "Xvfb is not installed: the end-to-end tests need it";
    if (!test::xvfb_installed()) {
        why_not = reason;
        return false;
    }
    reason = "Xvfb did not start";
    if (!xvfb.start("1280x1024x24")) {
        why_not = reason;
        return false;
    }
    std::atexit(stop_xvfb);
    // XOpenDisplay(nullptr) reads DISPLAY, and the forked emulator inherits it, so both reach this
    // server.
    setenv("DISPLAY", xvfb.display.c_str(), 1);
    reason.clear();
    state = 1;
    return true;
}

std::string name_of_test() {
    // current_test_info() is null when no test is running, so call this from within a test.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

WindowSession::WindowSession() {
    const std::string binary = std::string(ORVANE_BINARY_DIR) + "/orvane";
    const std::string firmware = ORVANE_FIRMWARE_DIR;
    if (!private_x_server(why_not)) return;
    Display* d = XOpenDisplay(nullptr);
    int event_base, error_base, major, minor;
    if (!d || !XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
        if (d) XCloseDisplay(d);
        why_not = "the X server has no XTEST extension";
        return;
    }
    // The handler is process-wide. Xlib's default one exits the program on a protocol error.
    XSetErrorHandler(ignore_x_error);
    display_ = d;
    // The program and the firmware are build products: their absence is a
    // failure, not a reason to skip.
    available = true;
    // From here a filled `why_not` goes with `available` true: the test is not skipped, but
    // start() refuses to run. If several files are missing, the last one found is named.
    if (!exists(binary)) why_not = "no emulator at " + binary;
    for (const char* rom : {"sam_rom0.rom", "sam_rom1.rom"})
        if (!copy_file(firmware + "/" + rom, dir.file(rom))) why_not = "no firmware image " + firmware + "/" + rom;
}

WindowSession::~WindowSession() {
    if (pid_ > 0 && status_ < 0) {
        kill(pid_, SIGTERM);
        // wait_exit() also returns -1 for a child ended by a signal, so `status_` is checked
        // again: it is still negative only if the child was not reaped, and then SIGKILL is
        // needed.
        if (wait_exit(seconds(10)) < 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    if (display_) XCloseDisplay(dpy(display_));
}

bool WindowSession::start(const std::vector<std::string>& environment, const std::vector<std::string>& arguments) {
    if (!why_not.empty()) return false;
    const std::string binary = std::string(ORVANE_BINARY_DIR) + "/orvane";
    // The paths are built before the fork, and the child uses its copies of them. O_TRUNC means
    // that a second start() in the same session discards the earlier output.
    const std::string out = dir.file("stdout.txt");
    const std::string err = dir.file("stderr.txt");
    const std::string printer = printer_file();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The child leaves by _exit, not exit, so that the atexit handler inherited from the
        // parent does not stop the shared X server.
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o >= 0) dup2(o, STDOUT_FILENO);
        if (e >= 0) dup2(e, STDERR_FILENO);
        setenv("ORVANE_PRINTER", printer.c_str(), 1);
        unsetenv("ORVANE_FULLSCREEN");
        unsetenv("ORVANE_SCALE");
        // Nothing is played on the host's speakers, and no line about them
        // appears, unless a test asks for the sound device.
        setenv("ORVANE_SOUND", "off", 1);
        unsetenv("ORVANE_WAV");
        // Applied after the defaults above, so a test's setting wins. The first '=' splits it:
        // "ORVANE_SCALE=3" sets ORVANE_SCALE to "3", and a value may itself contain '='.
        for (const std::string& setting : environment) {
            const size_t eq = setting.find('=');
            if (eq == std::string::npos)
                unsetenv(setting.c_str());
            else
                setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv{const_cast<char*>("orvane")};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    pid_ = pid;
    status_ = -1;
    const auto deadline = Clock::now() + DEADLINE;
    while (Clock::now() < deadline) {
        if (find_window()) return true;
        // The child ended before showing a window; a failed chdir or execv arrives here as exit
        // status 126 or 127.
        if (waitpid(pid_, &status_, WNOHANG) == pid_) return false;
        std::this_thread::sleep_for(POLL);
    }
    // On a timeout the child is left running, and the destructor ends it.
    return false;
}

// Searches the root's direct children by title, so it relies on no window manager wrapping the
// window in a frame. Returns 0 when there is no match or the window is not yet viewable.
unsigned long WindowSession::find_window() {
    Display* d = dpy(display_);
    Window root_return, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes a;
        if (XFetchName(d, children[i], &name) && name) {
            if (std::strcmp(name, "Orvane") == 0 && XGetWindowAttributes(d, children[i], &a) &&
                a.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// The window can vanish between any two requests, so each step may fail; the picture then stays
// empty, which callers read as "no window now".
Picture WindowSession::grab() {
    Picture p;
    Display* d = dpy(display_);
    const Window w = find_window();
    if (!w) return p;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return p;
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                              ZPixmap);
    if (!image) return p;
    p.width = a.width;
    p.height = a.height;
    p.pixels.resize(static_cast<size_t>(a.width) * a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long px = XGetPixel(image, x, y);
            p.pixels[static_cast<size_t>(y) * a.width + x] = {channel(px, image->red_mask),
                                                              channel(px, image->green_mask),
                                                              channel(px, image->blue_mask)};
        }
    XDestroyImage(image);
    return p;
}

bool WindowSession::wait_for(const std::function<bool(const Picture&)>& check, milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        // Grabbing comes before the time check, so even a zero deadline gets one look. An empty
        // picture never reaches `check`.
        last = grab();
        if (!last.empty() && check(last)) return true;
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(POLL);
    }
}

void WindowSession::focus(unsigned long window) {
    Display* d = dpy(display_);
    // If the window goes, the focus reverts to whatever lies under the pointer, which the warp
    // below puts just inside the window's corner.
    XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
    XWarpPointer(d, None, window, 0, 0, 0, 0, 8, 8);
    XSync(d, False);
}

void WindowSession::key(unsigned keycode, bool down) {
    // The last argument is a delay in milliseconds; CurrentTime is 0, so the event is sent without
    // one. XSync then waits until the server has processed it, so a hold is timed from a key that
    // is really down.
    XTestFakeKeyEvent(dpy(display_), keycode, down ? True : False, CurrentTime);
    XSync(dpy(display_), False);
}

// Without `while_down` the result is false even when the key was sent, so it tells nothing about
// delivery.
bool WindowSession::press(const std::string& name, milliseconds hold,
                          const std::function<bool(const Picture&)>& while_down) {
    Display* d = dpy(display_);
    const unsigned code = XKeysymToKeycode(d, XStringToKeysym(name.c_str()));
    const Window w = find_window();
    if (!code || !w) return false;
    focus(w);
    key(code, true);
    const auto up_at = Clock::now() + hold;
    bool seen = false;
    do {
        // Once the check has held, grabbing stops, but the key stays down until `up_at`. A slow
        // grab can stretch the hold beyond the time asked for.
        if (while_down && !seen) {
            last = grab();
            seen = !last.empty() && while_down(last);
        }
        std::this_thread::sleep_for(milliseconds(5));
    } while (Clock::now() < up_at);
    key(code, false);
    return seen;
}

bool WindowSession::press_with(const std::string& modifier, const std::string& name, milliseconds hold) {
    Display* d = dpy(display_);
    const unsigned held = XKeysymToKeycode(d, XStringToKeysym(modifier.c_str()));
    const unsigned code = XKeysymToKeycode(d, XStringToKeysym(name.c_str()));
    const Window w = find_window();
    if (!held || !code || !w) return false;
    focus(w);
    key(held, true);
    std::this_thread::sleep_for(milliseconds(40));
    // With the default hold of 80 ms the modifier is down for at least 40 + 80 + 40 = 160 ms. The
    // result of press() is dropped, as no check is passed to it.
    press(name, hold);
    std::this_thread::sleep_for(milliseconds(40));
    key(held, false);
    return true;
}

void WindowSession::terminate() {
    // After the child is reaped its pid may belong to another process, hence the test of
    // `status_`. This does not wait; wait_exit() does the reaping.
    if (pid_ > 0 && status_ < 0) kill(pid_, SIGTERM);
}

int WindowSession::wait_exit(milliseconds deadline) {
    // A child already reaped, by start() for instance, answers at once from the stored status.
    if (status_ >= 0 || pid_ <= 0) return status_ >= 0 && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(POLL);
    }
    return -1;
}

int WindowSession::quit() {
    int status = -1;
    const auto end = Clock::now() + DEADLINE;
    while (status < 0 && Clock::now() < end) {
        press("F10");
        // Five seconds a press within the 60 of DEADLINE allows about twelve presses of a program
        // that ignores them.
        status = wait_exit(seconds(5));
    }
    return status;
}

bool WindowSession::kill_now() {
    if (pid_ <= 0 || status_ >= 0) return false;
    kill(pid_, SIGKILL);
    // SIGKILL cannot be caught, so this wait has no deadline. The stored status makes a later
    // wait_exit() return -1, as for other signals.
    const bool gone = waitpid(pid_, &status_, 0) == pid_;
    pid_ = -1;
    return gone;
}

// Takes a full path, not a name inside `dir`; a file that cannot be opened reads as an empty
// string.
std::string WindowSession::file(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string WindowSession::out() const { return file(dir.file("stdout.txt")); }
std::string WindowSession::err() const { return file(dir.file("stderr.txt")); }

std::string WindowSession::report(const std::string& name) {
    const std::string shots = std::string(ORVANE_BINARY_DIR) + "/e2e_shots";
    // The result is ignored because the directory usually exists from an earlier report; if it
    // cannot be made, save_png has nowhere to write.
    mkdir(shots.c_str(), 0755);
    std::string safe = name;
    // Parameterised tests have slashes in their names: "Modes/Suite.Test/mode1" becomes
    // "Modes_Suite.Test_mode1", a single file name.
    for (char& c : safe)
        if (c == '/') c = '_';
    const std::string path = shots + "/" + safe + ".png";
    const std::string saved =
        !last.empty() && last.save_png(path) ? "window picture in " + path : "no picture of the window";
    return saved + "\nstdout: " + out() + "\nstderr: " + err();
}

}  // namespace orvane::e2e
