/*
 * Turns the arguments and the environment into a CommandLine: settings to run with, or a text for
 * help, the version or a fault. parse_command_line scans the options into Chosen first and looks
 * at the variables only afterwards, so an option beats its variable, and a variable beats the
 * value Settings starts with. A bad option ends the parse with an error, whereas a bad scale or
 * speed in a variable only adds a warning. The scan works through getopt's global state, so two
 * parses must not run at once.
 */
#include "sam/command_line.h"

#include <getopt.h>

#include <cstring>
#include <optional>

#include "disk/drives.h"

namespace orvane {

namespace {

constexpr const char* USAGE = "usage: orvane [OPTIONS] [DISK1 [DISK2]]\n";

enum : int {
    // Codes start at 256, above any character, so they cannot collide with 'h', 'V' or getopt's
    // own ':' and '?'. The default case of the scan also relies on this to tell a long option from
    // a letter.
    OPT_ROM_DIR = 256,
    OPT_SCALE,
    OPT_FULLSCREEN,
    OPT_SPEED,
    OPT_PRINTER,
    OPT_WAV,
    OPT_NO_SOUND,
    OPT_HEADLESS,
    OPT_SCRIPT
};

// One table for getopt_long and for --help, so neither can miss an option.
struct OptionHelp {
    option getopt;
    const char* shown;     // as --help shows it
    const char* variable;  // its environment variable
    const char* meaning;
};

const OptionHelp options[] = {
    {{"rom-dir", required_argument, nullptr, OPT_ROM_DIR}, "--rom-dir DIR", "ORVANE_ROM_DIR",
     "look for the ROM in DIR first"},
    {{"scale", required_argument, nullptr, OPT_SCALE}, "--scale N", "ORVANE_SCALE",
     "the window N times 320 x 200, 1 to 6 (default 2)"},
    {{"fullscreen", no_argument, nullptr, OPT_FULLSCREEN}, "--fullscreen", "ORVANE_FULLSCREEN=1",
     "start on the whole screen instead of a window"},
    {{"speed", required_argument, nullptr, OPT_SPEED}, "--speed real|max", "ORVANE_SPEED",
     "real: the machine's own speed (default); max: flat out"},
    {{"printer", required_argument, nullptr, OPT_PRINTER}, "--printer FILE", "ORVANE_PRINTER",
     "print into FILE (default printer.out)"},
    {{"wav", required_argument, nullptr, OPT_WAV}, "--wav FILE", "ORVANE_WAV",
     "record the sound into a WAV file"},
    {{"no-sound", no_argument, nullptr, OPT_NO_SOUND}, "--no-sound", "ORVANE_SOUND=off",
     "nothing through the speakers"},
    {{"headless", no_argument, nullptr, OPT_HEADLESS}, "--headless", nullptr,
     "no window: the machine in emulated time"},
    {{"script", required_argument, nullptr, OPT_SCRIPT}, "--script FILE|-", nullptr,
     "with --headless: the run's script (- for stdin)"},
    {{"help", no_argument, nullptr, 'h'}, "-h, --help", nullptr, "this text"},
    {{"version", no_argument, nullptr, 'V'}, "-V, --version", nullptr, "the program's name and version"},
};

// Plain text with no link to the code that handles the keys, so a key changed there has to be
// changed here by hand.
const char* const keys_help =
    "The emulator's own keys (the machine never sees them):\n"
    "  F1            quick-load the file samfile into RAM at 32768 (CALL 32768)\n"
    "  F2, F3        choose a disk image for drive 1, 2; with Shift, take it out\n"
    "  F4            switch between the machine's own speed and max speed\n"
    "  F5            save the window's picture as a PNG in the current directory\n"
    "  F6            mute or unmute the speakers\n"
    "  F7, Alt+Enter switch between the window and the whole screen\n"
    "  F10           quit\n"
    "  F11           reset the machine\n"
    "  F12           non-maskable interrupt (BREAK into program)\n"
    "  Pause         pause or resume the machine\n"
    "The machine's keys a PC lacks: SYMBOL Left Alt, EDIT Right Alt, CNTRL Ctrl,\n"
    "DELETE Backspace, INV keypad Enter, F0-F9 the keypad's digits.\n"
    "A joystick is the machine's first: left, right, down, up and fire press\n"
    "6, 7, 8, 9 and 0.\n";

std::string help_text() {
    std::string text = USAGE;
    text +=
        "Emulates the SAM Coupe: boots its ROM (sam_rom0.rom and sam_rom1.rom, looked\n"
        "for in --rom-dir, the current directory, ~/.local/share/orvane and the\n"
        "installed data directory) with DISK1 and DISK2 in its drives.\n\nOptions (and their environment variables; "
        "an option wins):\n";
    for (const OptionHelp& o : options) {
        std::string line = "  " + std::string(o.shown);
        // Pads the option to the column where the meanings start. resize would also cut a longer
        // text, so a shown form must stay within 20 characters after the two-space indent.
        line.resize(22, ' ');
        line += o.meaning;
        // For --rom-dir the line is 51 long and the bracketed variable 16, which makes 68 with the
        // space and fits. For --scale it is 70 + 1 + 14 = 85, so the variable goes on a line of
        // its own under the meaning.
        if (o.variable) {
            const std::string variable = std::string("[") + o.variable + "]";
            // Kept within 80 columns.
            line += line.size() + 1 + variable.size() < 80 ? " " + variable : "\n" + std::string(22, ' ') + variable;
        }
        text += line + "\n";
    }
    text += "\n";
    text += keys_help;
    return text;
}

// The '=' must follow the name directly, so looking up ORVANE_WAV passes over an entry such as
// ORVANE_WAVE=x. The result points into the environment's own string, and a null environment finds
// nothing.
const char* lookup(char** environment, const char* name) {
    const size_t n = std::strlen(name);
    for (char** e = environment; e && *e; ++e)
        if (std::strncmp(*e, name, n) == 0 && (*e)[n] == '=') return *e + n + 1;
    return nullptr;
}

// Leaves max alone when the text is neither word, so a bad ORVANE_SPEED keeps the setting as it
// was.
bool parse_max_speed(const char* text, bool& max) {
    if (std::strcmp(text, "real") == 0) max = false;
    else if (std::strcmp(text, "max") == 0) max = true;
    else return false;
    return true;
}

// Builds a fresh CommandLine, so nothing from the options read before the fault reaches the
// caller.
CommandLine bad(const std::string& message) {
    CommandLine line;
    line.outcome = Parsed::bad;
    line.text = "orvane: " + message + "\n" + USAGE + "Try 'orvane --help' for the options and keys.\n";
    return line;
}

// What the options set, each left empty for its variable to fill.
struct Chosen {
    std::optional<std::string> rom_dir, printer, wav;
    std::optional<int> scale;
    std::optional<bool> fullscreen, max_speed, sound;
};

}  // namespace

CommandLine parse_command_line(int argc, char** argv, char** environment) {
    // The one extra entry stays all zero, which is how getopt_long finds the end of the table.
    option longs[std::size(options) + 1] = {};
    for (size_t i = 0; i < std::size(options); ++i) longs[i] = options[i].getopt;
    Chosen chosen;
    bool headless = false;
    std::string script;
    // A fresh scan each call (glibc's way to reset getopt), with our own
    // messages instead of getopt's.
    optind = 0;
    opterr = 0;
    for (;;) {
        // The leading colon makes getopt return ':' for a missing value instead of '?', which lets
        // the two faults have different messages.
        const int c = getopt_long(argc, argv, ":hV", longs, nullptr);
        if (c == -1) break;
        // getopt has stepped past the word it complains of.
        const std::string word = optind >= 1 && optind - 1 < argc ? argv[optind - 1] : "";
        switch (c) {
            case 'h': {
                CommandLine line;
                line.outcome = Parsed::help;
                line.text = help_text();
                // Returns at once, so what follows --help is not checked, but a fault before it is
                // reported instead: --scale x --help gives the scale error.
                return line;
            }
            case 'V': {
                CommandLine line;
                line.outcome = Parsed::version;
                line.text = "Orvane v0.00\n";
                return line;
            }
            case OPT_ROM_DIR:
                // An empty value can still arrive, as in --rom-dir= or a quoted empty word, and
                // getopt does not count it as missing.
                if (!*optarg) return bad("--rom-dir needs a directory");
                chosen.rom_dir = optarg;
                break;
            case OPT_SCALE: {
                // Zero stands for a refused text here, which works because the smallest scale is
                // 1.
                const int scale = parse_window_scale(optarg);
                if (!scale)
                    return bad("--scale takes a whole number from 1 to " + std::to_string(MAX_WINDOW_SCALE) +
                               ", not \"" + optarg + "\"");
                chosen.scale = scale;
                break;
            }
            case OPT_FULLSCREEN:
                chosen.fullscreen = true;
                break;
            case OPT_SPEED: {
                bool max = false;
                if (!parse_max_speed(optarg, max)) return bad(std::string("--speed takes real or max, not \"") + optarg + "\"");
                chosen.max_speed = max;
                break;
            }
            case OPT_PRINTER:
                if (!*optarg) return bad("--printer needs a file name");
                chosen.printer = optarg;
                break;
            case OPT_WAV:
                if (!*optarg) return bad("--wav needs a file name");
                chosen.wav = optarg;
                break;
            case OPT_NO_SOUND:
                chosen.sound = false;
                break;
            case OPT_HEADLESS:
                headless = true;
                break;
            case OPT_SCRIPT:
                // An empty name has to be refused here, since an empty script means further down
                // that none was given.
                if (!*optarg) return bad("--script needs a file (or - for standard input)");
                script = optarg;
                break;
            case ':':
                if (optopt == OPT_SCRIPT) return bad("--script needs a file (or - for standard input)");
                // Cuts the word at any '=', and when there is none, find gives npos and substr
                // keeps the whole word.
                return bad(word.substr(0, word.find('=')) + " needs a value");
            default:
                // getopt names a known long option given a value it does not
                // take by its code, an unknown short one by its letter.
                if (optopt >= 256) return bad(word.substr(0, word.find('=')) + " takes no value");
                // optopt is zero for an unknown long option, so that case falls through to show
                // the word itself: -x gives "unknown option -x", and --foo=1 gives "unknown option
                // --foo".
                if (optopt > 0)
                    return bad(std::string("unknown option -") + static_cast<char>(optopt));
                return bad("unknown option " + word.substr(0, word.find('=')));
        }
    }

    // Checked after the whole scan, so --script may come before or after --headless.
    if (!script.empty() && !headless) return bad("--script runs only with --headless");
    CommandLine line;
    line.any_argument = argc > 1;
    Settings& s = line.settings;
    s.headless = headless;
    s.script = script;
    // getopt_long normally moves the plain words behind the options in argv, so disk images may
    // stand between options and still keep their order as drive 1, then drive 2.
    for (int i = optind; i < argc; ++i) s.disks.emplace_back(argv[i]);
    if (s.disks.size() > static_cast<size_t>(DRIVE_COUNT)) {
        CommandLine fault;
        fault.outcome = Parsed::bad;
        fault.text = std::string("orvane: more disk images than drives\n") + USAGE;
        return fault;
    }

    // A variable that is set but empty counts as unset, so it neither overrides a setting nor
    // draws a warning.
    auto variable = [&](const char* name) -> const char* {
        const char* value = lookup(environment, name);
        return value && *value ? value : nullptr;
    };
    if (chosen.rom_dir) s.rom_dir = *chosen.rom_dir;
    else if (const char* v = variable("ORVANE_ROM_DIR")) s.rom_dir = v;

    if (chosen.scale) {
        s.scale = *chosen.scale;
    } else if (const char* v = variable("ORVANE_SCALE")) {
        // Unlike --scale, a bad value here does not stop the program: the scale stays as it was
        // and the warning goes to the caller in the result.
        if (const int scale = parse_window_scale(v)) s.scale = scale;
        else
            line.warnings.push_back("ORVANE_SCALE=\"" + std::string(v) + "\" is not a whole number from 1 to " +
                                    std::to_string(MAX_WINDOW_SCALE) + "; using " +
                                    std::to_string(DEFAULT_WINDOW_SCALE));
    }

    // The option can only turn this on. The variable decides both ways: exactly 1 is true, and
    // other non-empty text is false.
    if (chosen.fullscreen) s.fullscreen = true;
    else if (const char* v = variable("ORVANE_FULLSCREEN")) s.fullscreen = std::strcmp(v, "1") == 0;

    if (chosen.max_speed) {
        s.max_speed = *chosen.max_speed;
    } else if (const char* v = variable("ORVANE_SPEED")) {
        if (!parse_max_speed(v, s.max_speed))
            line.warnings.push_back("ORVANE_SPEED=\"" + std::string(v) + "\" is neither real nor max; using real");
    }

    if (chosen.printer) s.printer = *chosen.printer;
    else if (const char* v = variable("ORVANE_PRINTER")) s.printer = v;

    if (chosen.wav) s.wav = *chosen.wav;
    else if (const char* v = variable("ORVANE_WAV")) s.wav = v;

    // Only the exact text off silences the speakers; other non-empty text turns the sound on.
    // --no-sound has stored false by then, so the variable is not consulted.
    if (chosen.sound) s.sound = *chosen.sound;
    else if (const char* v = variable("ORVANE_SOUND")) s.sound = std::strcmp(v, "off") != 0;
    return line;
}

}  // namespace orvane
