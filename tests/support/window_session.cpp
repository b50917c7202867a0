/*
 * Launches the built emulator as a child process and plays its user over a separate X connection.
 * A session's constructor secures the X server and copies the ROM images; a reason it leaves in
 * `why_not` makes start() refuse. After that the window is looked up afresh for each press or
 * picture, so a window that the program replaces is found again. Pictures taken while waiting or
 * while a key is down stay in `last`, which report() saves. Free functions offer a similar launch
 * to tests that bring their own display and child.
 */
#include "window_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "sam/pc_keys.h"
#include "x_server.h"

namespace orvane::test {

using namespace std::chrono;

namespace {

constexpr auto POLL = milliseconds(20);

// The pause after a typed key's release, as long as its hold.
constexpr auto TYPING_GAP = milliseconds(80);

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string emulator_program() { return std::string(ORVANE_BINARY_DIR) + "/orvane"; }
std::string project_firmware_dir() { return std::string(ORVANE_BINARY_DIR) + "/firmware"; }
std::string machine_rom_dir() { return std::string(ORVANE_SHARED_DIR) + "/firmware"; }

bool machine_rom_at_hand() {
    return exists(machine_rom_dir() + "/sam_rom0.rom") && exists(machine_rom_dir() + "/sam_rom1.rom");
}

bool start_emulator(Child& program, const TempDir& dir, const std::string& rom0_code, const std::string& display,
                    const std::vector<std::string>& environment) {
    if (!write_rom(dir.file("sam_rom0.rom"), rom0_code) || !write_rom(dir.file("sam_rom1.rom"), "")) return false;
    ChildSetup setup;
    setup.directory = dir.path;
    // Silent and at the machine's own speed unless the test says otherwise.
    setup.environment = {"DISPLAY=" + display, "ORVANE_SOUND=off", "ORVANE_ROM_DIR", "ORVANE_SPEED"};
    // The test's own settings go after the defaults, so that they can replace them.
    setup.environment.insert(setup.environment.end(), environment.begin(), environment.end());
    return program.start(emulator_program(), {}, setup);
}

bool wait_for_window(const std::string& display, Child& program, milliseconds deadline) {
    return poll_until(
               [&] {
                   // A dead program ends the poll at once instead of using up the deadline; the
                   // running() after the poll then turns that into false.
                   if (!program.running()) return true;
                   XClient x;
                   return x.open(display) && x.find_window("Orvane") != 0;
               },
               deadline, milliseconds(50)) &&
           program.running();
}

bool looks_like(Rgb got, int r63, int g63, int b63) {
    // For example 21 of 63 becomes 21 * 255 / 63 = 85, and 81 to 89 pass.
    auto near = [](int got, int v63) {
        const int want = v63 * 255 / 63;
        return got >= want - 4 && got <= want + 4;
    };
    return near(got.r, r63) && near(got.g, g63) && near(got.b, b63);
}

std::string name_of_test() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "outside-a-test";
}

WindowSession::WindowSession(const std::string& rom_dir) {
    // Keys are typed into the server, so it is always a private one, never
    // the desktop of whoever runs the tests.
    if (!session_x_server(&why_not)) return;
    // Opened without a name, so it follows DISPLAY, which session_x_server() has just pointed at
    // the private server.
    if (!x_.open() || !x_.has_xtest()) {
        why_not = "the X server has no XTEST extension";
        return;
    }
    // Set before the images are copied: a missing ROM leaves this true and fills only `why_not`,
    // so the test fails in start() rather than skipping.
    available = true;
    for (const char* rom : {"sam_rom0.rom", "sam_rom1.rom"}) {
        const std::string bytes = read_file(rom_dir + "/" + rom);
        // An empty image counts as a missing one. When both are missing, the reason names the
        // second.
        if (bytes.empty() || !write_file(dir.file(rom), bytes)) why_not = "no ROM image " + rom_dir + "/" + rom;
    }
}

WindowSession::~WindowSession() {
    // Members are destroyed after this body, so the program is told to stop while its scratch
    // directory still exists.
    program_.stop(SIGTERM);
    x_.close();
}

bool WindowSession::start(const std::vector<std::string>& environment, const std::vector<std::string>& arguments) {
    if (!why_not.empty()) return false;
    ChildSetup setup;
    setup.directory = dir.path;
    // Nothing is played on the host's speakers, and no line about them
    // appears, unless a test asks for the sound device; the machine runs at
    // its own speed unless a test asks for max.
    setup.environment = {"ORVANE_PRINTER=" + printer_file(), "ORVANE_FULLSCREEN", "ORVANE_SCALE", "ORVANE_SOUND=off",
                         "ORVANE_WAV", "ORVANE_ROM_DIR", "ORVANE_SPEED"};
    setup.environment.insert(setup.environment.end(), environment.begin(), environment.end());
    if (!program_.start(emulator_program(), arguments, setup)) {
        why_not = program_.why_not();
        return false;
    }
    // Either the window or the program's end stops the poll; asking running() once more makes only
    // a live program a success.
    return poll_until([&] { return window() != 0 || !program_.running(); }) && program_.running();
}

unsigned long WindowSession::window() { return x_.find_window("Orvane"); }

Picture WindowSession::grab() { return x_.grab(window()); }

bool WindowSession::wait_for(const std::function<bool(const Picture&)>& check, milliseconds deadline) {
    return poll_until(
        [&] {
            // Replaced on every round, even by an empty picture, so after a timeout it shows the
            // final state; the check itself is never handed an empty one.
            last = grab();
            return !last.empty() && check(last);
        },
        deadline, POLL);
}

void WindowSession::stop_focusing() {
    focus_each_key_ = false;
    x_.pointer_to_corner();
}

bool WindowSession::press(const std::string& name, milliseconds hold,
                          const std::function<bool(const Picture&)>& while_down) {
    // Looked up first, so that without a window no key goes down at all.
    const unsigned long w = window();
    if (!w) return false;
    if (focus_each_key_) x_.focus(w);
    if (!x_.key(name, true)) return false;
    const auto up_at = steady_clock::now() + hold;
    bool seen = false;
    // The body runs before the time is tested, so `while_down` gets at least one look even with a
    // hold of zero. Once it has held, grabbing stops and `last` keeps the picture that matched,
    // but the key stays down for the rest of its hold.
    do {
        if (while_down && !seen) {
            last = grab();
            seen = !last.empty() && while_down(last);
        }
        std::this_thread::sleep_for(milliseconds(5));
    } while (steady_clock::now() < up_at);
    x_.key(name, false);
    return while_down ? seen : true;
}

bool WindowSession::press_with(const std::string& modifier, const std::string& name, milliseconds hold) {
    const unsigned long w = window();
    if (!w) return false;
    if (focus_each_key_) x_.focus(w);
    if (!x_.key(modifier, true)) return false;
    // 40 ms covers two scans of a keyboard read at 50 Hz, so the modifier can be seen down before
    // the key arrives.
    std::this_thread::sleep_for(milliseconds(40));
    press(name, hold);
    std::this_thread::sleep_for(milliseconds(40));
    x_.key(modifier, false);
    return true;
}

void WindowSession::type(const std::string& text) {
    for (char c : text) {
        bool shifted = false;
        const PcKey* key = pc_key_typing(c, shifted);
        if (!key) {
            // Fails the test but goes on with the rest of the text, so one run names each
            // character that has no key.
            ADD_FAILURE() << "no PC key types '" << c << "'";
            continue;
        }
        if (shifted)
            press_with("Shift_L", key->name);
        else
            press(key->name);
        std::this_thread::sleep_for(TYPING_GAP);
    }
}

int WindowSession::wait_exit(milliseconds deadline) {
    const Exit e = program_.wait_exit(deadline);
    // A death by signal gives -1 like a timeout, which leaves 0 and up to mean a real exit status.
    return e.ended && e.signal == 0 ? e.code : -1;
}

int WindowSession::quit() {
    int status = -1;
    // Each round presses once and then waits up to 5 seconds. The result of press() is ignored
    // because the window may already be gone while the exit status is still to be collected; a
    // status of 0 ends the loop too.
    poll_until([&] {
        press("F10");
        return (status = wait_exit(seconds(5))) >= 0;
    });
    return status;
}

// SIGKILL cannot be caught, which is why no exit hook gets a chance to run.
bool WindowSession::kill_now() { return program_.stop(SIGKILL).ended; }

std::string WindowSession::report(const std::string& name) {
    const std::string shots = std::string(ORVANE_BINARY_DIR) + "/e2e_shots";
    // The result is ignored since the directory is usually there already; a real failure shows
    // when the picture is saved.
    mkdir(shots.c_str(), 0755);
    std::string safe = name;
    // Names of parameterized tests contain slashes, which would be taken for directories:
    // "Modes/Keys.Type/0" becomes "Modes_Keys.Type_0".
    for (char& c : safe)
        if (c == '/') c = '_';
    const std::string path = shots + "/" + safe + ".png";
    std::string error;
    const std::string saved = last.empty()             ? "no picture of the window"
                              : last.save_png(path, &error) ? "window picture in " + path
                                                          : "the window picture was not saved: " + error;
    return saved + "\nstdout: " + out() + "\nstderr: " + err();
}

}  // namespace orvane::test
