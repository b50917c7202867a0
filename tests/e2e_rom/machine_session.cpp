/*
 * Runs the emulator as a child process on a private X server, types into it with synthetic key
 * events and reads its window back as pixels and text. The constructor checks what a run needs and
 * sets `available`; `start()` then forks the program and waits for its window. `wait_for()` grabs
 * the window repeatedly and keeps each picture in `last`, which `report()` describes and saves.
 * `read_text()` matches 8 x 8 cells against the ROM's font. `status_` stays below 0 until the
 * child is reaped, which tells `wait_exit()` and the destructor whether `pid_` may still be waited
 * for or signalled.
 */
#include "machine_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "../sam/xvfb_display.h"
#include "png_write.h"
#include "rom_font.h"

namespace orvane::e2e {

using namespace std::chrono;

namespace {

constexpr int PC_W = 320, PC_H = 200;
// The display sits centred in the PC screen: 32 + 256 + 32 = 320 across and 4 + 192 + 4 = 200
// down.
constexpr int DISPLAY_X = 32, DISPLAY_Y = 4, DISPLAY_W = 256, DISPLAY_H = 192;

// A person's key press: held, then a pause before the next key, both long
// enough for the ROM's 50 Hz keyboard scan to see the press and the release.
constexpr auto HOLD = milliseconds(80);
constexpr auto GAP = milliseconds(80);
constexpr auto POLL = milliseconds(100);

Display* dpy(void* d) { return static_cast<Display*>(d); }

// The window comes and goes with every graphics mode the emulator sets (at
// start-up and at each reset); a request on a window that has just gone must
// not end the test.
int x_errors = 0;
int ignore_x_error(Display*, XErrorEvent*) {
    ++x_errors;
    return 0;
}

// Reading through `rdbuf()` leaves the state of `in` alone, so `in` tells only whether the source
// opened. An empty source also fails: inserting no characters sets the failbit of `out`.
bool copy_file(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return in && out.good();
}

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// PC US layout: the X key name for a character and whether Shift goes with it.
bool key_for(char c, std::string& name, bool& shift) {
    // Set before any match, so the caller has a defined value even when no key is found; `name` is
    // left untouched in that case.
    shift = false;
    if (c >= 'a' && c <= 'z') {
        name = std::string(1, c);
        return true;
    }
    if (c >= 'A' && c <= 'Z') {
        name = std::string(1, static_cast<char>(c - 'A' + 'a'));
        shift = true;
        return true;
    }
    if (c >= '0' && c <= '9') {
        name = std::string(1, c);
        return true;
    }
    // A shifted character is listed under the key that carries it, so '*' is Shift with "8" and
    // '"' is Shift with "apostrophe".
    static const struct {
        char c;
        const char* name;
        bool shift;
    } keys[] = {
        {' ', "space", false},     {'\n', "Return", false},    {'-', "minus", false},      {'=', "equal", false},
        {';', "semicolon", false}, {'\'', "apostrophe", false}, {',', "comma", false},     {'.', "period", false},
        {'/', "slash", false},     {'"', "apostrophe", true},  {':', "semicolon", true},   {'*', "8", true},
        {'+', "equal", true},      {'(', "9", true},           {')', "0", true},           {'$', "4", true},
        {'<', "comma", true},      {'>', "period", true},      {'?', "slash", true},
    };
    for (const auto& k : keys)
        if (k.c == c) {
            name = k.name;
            shift = k.shift;
            return true;
        }
    return false;
}

using Cell = std::array<uint8_t, 8>;

// Turns the font round, from glyph rows to character, once on first use. If two glyphs share the
// same eight rows, the later one in `rom_font` wins.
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

}  // namespace

bool Picture::save_png(const std::string& path) const {
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (uint32_t p : pixels) {
        rgb.push_back(static_cast<uint8_t>(p >> 16));
        rgb.push_back(static_cast<uint8_t>(p >> 8));
        rgb.push_back(static_cast<uint8_t>(p));
    }
    return png::write_rgb(path, width, height, rgb);
}

// Takes the commonest colour as paper, then tries each pixel row as the top of a line, since text
// need not sit on a multiple of eight. Columns do stay on the 8-pixel grid, so characters shifted
// sideways are not recognised.
std::vector<TextLine> read_text(const Picture& picture) {
    std::vector<TextLine> lines;
    if (picture.empty()) return lines;
    std::unordered_map<uint32_t, int> counts;
    for (int y = 0; y < DISPLAY_H; ++y)
        for (int x = 0; x < DISPLAY_W; ++x) ++counts[picture.at(DISPLAY_X + x, DISPLAY_Y + y)];
    uint32_t paper = 0;
    // Starts below any count so that the first colour is always taken. A tie goes to whichever
    // colour the unordered map yields first.
    int most = -1;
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
            // The leftmost pixel becomes the top bit, as in the font's rows: ink at b = 0 sets
            // 0x80, ink at b = 7 sets 0x01.
            for (int r = 0; r < 8; ++r)
                for (int b = 0; b < 8; ++b)
                    if (picture.at(DISPLAY_X + col * 8 + b, DISPLAY_Y + y + r) != paper)
                        cell[r] = static_cast<uint8_t>(cell[r] | (0x80 >> b));
            auto it = font.find(cell);
            char c = it == font.end() ? '\x1A' : it->second;
            text += c;
            // Marks that fit a cell at many heights say nothing alone.
            if (!std::strchr(" \x1A.,-_'`", c)) any = true;
        }
        // Trailing spaces go, so a line may be shorter than 32 characters; leading spaces stay, so
        // an index into the text is still its column.
        if (any) {
            while (!text.empty() && text.back() == ' ') text.pop_back();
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

// Each check that fails sets `why_not` and returns with `available` still false; it turns true
// only after the last step.
MachineSession::MachineSession() {
    const std::string firmware = std::string(ORVANE_SHARED_DIR) + "/firmware";
    for (const char* rom : {"sam_rom0.rom", "sam_rom1.rom"})
        if (!exists(firmware + "/" + rom)) {
            why_not = "the machine's ROM is not at " + firmware;
            return;
        }
    const std::string binary = std::string(ORVANE_BINARY_DIR) + "/orvane";
    if (!exists(binary)) {
        why_not = "no emulator at " + binary;
        return;
    }
    // Keys are typed into the server, so it must be a private one, never the
    // desktop of whoever runs the tests.
    static bool private_server = [] {
        // Runs once per process, and later sessions share its result. The inherited DISPLAY has to
        // go before `ensure_display()` is called, or the desktop's server could be picked up.
        unsetenv("DISPLAY");
        return test::ensure_display();
    }();
    if (!private_server) {
        why_not = "no Xvfb to start a private X server";
        return;
    }
    Display* d = XOpenDisplay(nullptr);
    int event_base, error_base, major, minor;
    if (!d || !XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
        if (d) XCloseDisplay(d);
        why_not = "the X server has no XTEST extension";
        return;
    }
    // The handler is process-wide. Xlib's default one would exit the test program on the first
    // error.
    XSetErrorHandler(ignore_x_error);
    // Stored before the copying, so the destructor closes the connection even if a copy fails.
    display_ = d;
    for (const char* rom : {"sam_rom0.rom", "sam_rom1.rom"})
        if (!copy_file(firmware + "/" + rom, dir.file(rom))) {
            why_not = std::string("cannot copy ") + rom;
            return;
        }
    available = true;
}

MachineSession::~MachineSession() {
    if (pid_ > 0 && status_ < 0) {
        kill(pid_, SIGTERM);
        // `wait_exit()` gives -1 both on a timeout and after death by a signal, so `status_` is
        // looked at again. A child ended by SIGTERM has been reaped by then, and its number must
        // not be signalled any more.
        if (wait_exit(seconds(10)) < 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    if (display_) XCloseDisplay(dpy(display_));
}

bool MachineSession::start() {
    const std::string binary = std::string(ORVANE_BINARY_DIR) + "/orvane";
    const std::string out = dir.file("output.txt");
    const std::string printer = printer_file();
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The child leaves through `_exit` on failure, so it neither flushes stdio buffers copied
        // from the test nor runs its exit handlers.
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            close(fd);
        }
        setenv("ORVANE_PRINTER", printer.c_str(), 1);
        unsetenv("ORVANE_FULLSCREEN");
        execl(binary.c_str(), "orvane", static_cast<char*>(nullptr));
        // Reached only when `execl` fails. The parent then reaps the child in its loop and returns
        // false without sitting out the deadline.
        _exit(127);
    }
    pid_ = pid;
    status_ = -1;
    const auto deadline = Clock::now() + DEADLINE;
    while (Clock::now() < deadline) {
        if (find_window()) return true;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) return false;
        std::this_thread::sleep_for(POLL);
    }
    // The child may still be running here; `pid_` is set, so the destructor stops it.
    return false;
}

// Looks only at direct children of the root window. Callers ask again each time instead of keeping
// the handle, because a mode change can replace the window.
unsigned long MachineSession::find_window() {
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
                a.map_state == IsViewable && a.width >= PC_W && a.height >= PC_H)
                found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// Reduces the window to 320 x 200 whatever its scale; a failure on the way gives an empty picture.
Picture MachineSession::grab() {
    Picture p;
    Display* d = dpy(display_);
    Window w = find_window();
    if (!w) return p;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return p;
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                              ZPixmap);
    if (!image) return p;
    const int scale = a.width / PC_W;
    // Stretches one colour field to 0..255. With mask 0xF800 the shift is 11 and the mask ends as
    // 31, so a field of 16 gives 16 * 255 / 31 = 131. A zero mask must return early, or the loop
    // below would not end.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        if (!mask) return 0u;
        int shift = 0;
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<unsigned>(((pixel >> shift) & mask) * 255 / mask);
    };
    p.width = PC_W;
    p.height = PC_H;
    p.pixels.resize(PC_W * PC_H);
    for (int y = 0; y < PC_H; ++y)
        for (int x = 0; x < PC_W; ++x) {
            // Samples the middle of each enlarged pixel: at scale 3, x = 10 reads window column
            // 31.
            unsigned long px = XGetPixel(image, x * scale + scale / 2, y * scale + scale / 2);
            p.pixels[static_cast<size_t>(y) * PC_W + x] = (channel(px, image->red_mask) << 16) |
                                                         (channel(px, image->green_mask) << 8) |
                                                         channel(px, image->blue_mask);
        }
    XDestroyImage(image);
    return p;
}

bool MachineSession::wait_for(const std::function<bool(const Picture&)>& check, seconds deadline) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        // The deadline is tested after the check, so even a zero deadline gets one look. `last`
        // becomes empty if the window is gone at that moment.
        last = grab();
        if (!last.empty() && check(last)) return true;
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(POLL);
    }
}

// The text must lie within one line; a string that runs over two rows is not found.
bool MachineSession::wait_for_text(const std::string& wanted, seconds deadline) {
    return wait_for(
        [&](const Picture& p) {
            for (const TextLine& l : read_text(p))
                if (l.text.find(wanted) != std::string::npos) return true;
            return false;
        },
        deadline);
}

std::string MachineSession::report(const std::string& name) {
    const std::string shots = std::string(ORVANE_BINARY_DIR) + "/e2e_rom_shots";
    // The result is ignored because the directory usually exists already; if it cannot be made,
    // saving the PNG fails and the report says so.
    mkdir(shots.c_str(), 0755);
    const std::string path = shots + "/" + name + ".png";
    std::string saved = !last.empty() && last.save_png(path) ? "picture in " + path : "no picture of the window";
    return describe(read_text(last)) + "\n" + saved + "\nemulator output: " + output();
}

// Synthetic keys go to whichever window has the focus, so `press()` calls this before each key, in
// case the window was replaced since the last one.
void MachineSession::focus() {
    Display* d = dpy(display_);
    Window w = find_window();
    if (!w) return;
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XWarpPointer(d, None, w, 0, 0, 0, 0, 8, 8);
    XSync(d, False);
}

void MachineSession::key(unsigned keycode, bool down) {
    XTestFakeKeyEvent(dpy(display_), keycode, down ? True : False, CurrentTime);
    // Without the sync the event could wait in Xlib's buffer through the caller's sleep, and press
    // and release would arrive together.
    XSync(dpy(display_), False);
}

void MachineSession::press(const std::string& name, bool with_shift) {
    Display* d = dpy(display_);
    const unsigned code = XKeysymToKeycode(d, XStringToKeysym(name.c_str()));
    const unsigned shift = XKeysymToKeycode(d, XStringToKeysym("Shift_L"));
    // An unknown key name has no keycode, and the press is dropped silently.
    if (!code) return;
    focus();
    // Shift goes down before the key and comes up after it, each 40 ms apart, so a shifted press
    // takes about 240 ms against 160 ms for a plain one.
    if (with_shift) {
        key(shift, true);
        std::this_thread::sleep_for(GAP / 2);
    }
    key(code, true);
    std::this_thread::sleep_for(HOLD);
    key(code, false);
    if (with_shift) {
        std::this_thread::sleep_for(GAP / 2);
        key(shift, false);
    }
    std::this_thread::sleep_for(GAP);
}

// Characters that `key_for()` does not know are skipped, with no sign to the caller.
void MachineSession::type(const std::string& text) {
    for (char c : text) {
        std::string name;
        bool shift;
        if (key_for(c, name, shift)) press(name, shift);
    }
}

int MachineSession::wait_exit(seconds deadline) {
    // A child can be reaped only once, so a repeated call answers from the stored status. A
    // session that never started gives -1 at once.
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

// Reads the file afresh on each call, so it also works while the emulator runs; a missing file
// reads as "".
std::string MachineSession::output() const {
    std::ifstream in(dir.file("output.txt"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace orvane::e2e
