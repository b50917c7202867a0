/*
 * Carries out a parsed script command by command against the running machine, and compares the
 * picture and the printer's output with what the script expects. Run holds the position in the
 * script and the steps that can fail. A failure prints the script's name and line, then throws to
 * leave nested steps at once; run_script catches it and turns it into an exit status. Time passes
 * for the waiting and typing commands through Run::frames, which also notices when the run is
 * stopped.
 */
#include "headless/runner.h"

#include <cstdio>

#include "files/disk_files.h"
#include "files/png_file.h"
#include "sam/frame.h"
#include "sam/keyboard.h"
#include "sam/pc_keys.h"
#include "sam/processor.h"
#include "video/pixels.h"
#include "video/screen.h"

namespace orvane {

// Filled by the printer hook of the headless face. Nothing here empties it, so each expect-printer
// searches all that was printed since the start.
std::string printed;

namespace {

// How long `type` holds each key down, and then up, in frames: the ROM
// scans the keyboard once a frame and needs a key up between two presses of
// the same one.
constexpr int KEY_FRAMES = 3;
constexpr int32_t PC_SHIFT = pc_code("Shift_L");

// Carries nothing, because the message is already out when it is thrown.
struct Failure {};

// Keeps a reference to the name, which must outlive it. `line` has to be set before each command,
// or a failure names the wrong line.
struct Run {
    const std::string& name;
    int line = 0;

    [[noreturn]] void fail(const std::string& why) const {
        std::fprintf(stderr, "orvane: %s:%d: %s\n", name.c_str(), line, why.c_str());
        std::fflush(stderr);
        throw Failure{};
    }
    void frames(long n) const {
        for (long i = 0; i < n; ++i)
            if (!run_frame()) fail("the run was stopped");
    }
    // Shift goes down before the key and up after it, so that it covers the whole press. Each
    // character takes 6 frames, so "RUN" takes 18.
    void type(const std::string& text) const {
        for (char c : text) {
            bool shifted = false;
            const PcKey* key = pc_key_typing(c, shifted);
            if (shifted) key_event(PC_SHIFT, 1);
            key_event(key->code, 1);
            frames(KEY_FRAMES);
            key_event(key->code, 0);
            if (shifted) key_event(PC_SHIFT, 0);
            frames(KEY_FRAMES);
        }
    }
    void shot(const std::string& path) const {
        const RgbImage image{PC_SCREEN_W, PC_SCREEN_H, picture_rgb(1)};
        std::string why;
        if (!write_png(path, image, &why)) fail("shot: " + why);
    }
    // Turns the -1 of a picture that cannot be compared into a failure of the script, so callers
    // see only real counts.
    long differing(const std::string& path) const {
        std::string why;
        const long n = pixels_differing(path, why);
        if (n < 0) fail(why);
        return n;
    }
};

// The printer's line ends, whichever of CR, LF and CR LF it sends, as \n.
std::string printed_lines() {
    // A CR before an LF is dropped and the LF kept; a CR elsewhere, the last byte included,
    // becomes \n. Thus "A\r\nB\rC" gives "A\nB\nC".
    std::string text;
    for (size_t i = 0; i < printed.size(); ++i) {
        if (printed[i] != '\r') text += printed[i];
        else if (i + 1 == printed.size() || printed[i + 1] != '\n') text += '\n';
    }
    return text;
}

// Text for a message: line ends as \n, other bytes that do not print in hex,
// and of a long text only its end.
std::string shown(const std::string& all) {
    constexpr size_t MOST = 200;
    const std::string text = all.size() > MOST ? all.substr(all.size() - MOST) : all;
    std::string out = all.size() > MOST ? "..." : "";
    for (char c : text) {
        // Bytes from 0x80 up are caught whether char is signed (below ' ') or unsigned (above
        // '~').
        if (c == '\n') out += "\\n";
        else if (c < ' ' || c > '~') {
            char hex[8];
            // Without the cast a negative char would be widened, and 0xFF would print as FFFFFFFF.
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            out += hex;
        } else out += c;
    }
    return out;
}

}  // namespace

// Returns -1 with the reason when the file cannot be read or has another size, which is distinct
// from 0 for an equal picture.
long pixels_differing(const std::string& path, std::string& why) {
    RgbImage expected;
    if (!read_png(path, expected, &why)) return -1;
    if (expected.width != PC_SCREEN_W || expected.height != PC_SCREEN_H) {
        why = path + " is " + std::to_string(expected.width) + " x " + std::to_string(expected.height) +
              ", the picture " + std::to_string(PC_SCREEN_W) + " x " + std::to_string(PC_SCREEN_H);
        return -1;
    }
    const std::vector<uint8_t> now = picture_rgb(1);
    long n = 0;
    // Counts pixels, not channels: one that differs in both red and blue adds 1.
    for (size_t p = 0; p + 2 < now.size(); p += 3)
        if (now[p] != expected.rgb[p] || now[p + 1] != expected.rgb[p + 1] || now[p + 2] != expected.rgb[p + 2]) ++n;
    return n;
}

int run_script(const Script& script, const std::string& name) {
    Run run{name};
    try {
        for (const Command& c : script.commands) {
            run.line = c.line;
            switch (c.op) {
                case Op::wait: run.frames(c.number); break;
                case Op::type: run.type(c.text); break;
                case Op::press: machine_key_down(c.key); break;
                case Op::release: machine_key_up(c.key); break;
                case Op::shot: run.shot(c.text); break;
                case Op::expect_shot: {
                    const long n = run.differing(c.text);
                    // The tolerance is inclusive: with 5, five differing pixels pass and six fail.
                    if (n > c.number)
                        run.fail("expect-shot: " + std::to_string(n) + " pixels differ from " + c.text +
                                 " (tolerance " + std::to_string(c.number) + ")");
                    break;
                }
                case Op::until_shot: {
                    long waited = 0;
                    while (run.differing(c.text) != 0) {
                        // The picture is compared before each frame and once after the last: a
                        // limit of 2 allows three comparisons and two frames, and a limit of 0 a
                        // single comparison. The file is read again each time.
                        if (waited++ == c.number)
                            run.fail("until-shot: the picture was not " + c.text + " within " +
                                     std::to_string(c.number) + " frames");
                        run.frames(1);
                    }
                    break;
                }
                case Op::expect_printer:
                    if (printed_lines().find(c.text) == std::string::npos)
                        run.fail("expect-printer: \"" + shown(c.text) + "\" not printed; printed so far: \"" +
                                 shown(printed_lines()) + "\"");
                    break;
                case Op::insert:
                    if (!disk_insert_file(static_cast<int>(c.number), c.text))
                        run.fail("insert: no disk from " + c.text);
                    break;
                case Op::eject:
                    if (!disk_eject_file(static_cast<int>(c.number))) run.fail("eject: the disk could not be saved");
                    break;
                case Op::nmi: processor_nmi(); break;
                case Op::reset: machine_reset(); break;
                case Op::load:
                    if (!quick_load(c.text.c_str())) run.fail("load: nothing loaded from " + c.text);
                    break;
                // Ends the script as a success; the commands after it are not run.
                case Op::quit: return 0;
            }
        }
    } catch (const Failure&) {
        // The reason is already on standard error, so only the status is left to give.
        return SCRIPT_FAILED_STATUS;
    }
    return 0;
}

}  // namespace orvane
